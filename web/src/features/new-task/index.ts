// The quick new-task dialog: the draft, its files and the review its project's rules ask for;
// and the task editor's create mode, which it provides to the task editor dialog.
import { provideTaskCreateEditor } from "@/features/task-detail";
import { TaskCreateEditor } from "./components/TaskCreateEditor";

provideTaskCreateEditor(TaskCreateEditor);
export * from "./model/draft";
export {
  NewTaskDialog,
  useAccountAgentList,
  type NewTaskDialogProps,
  type NewTaskHandover,
  type NewTaskSeed,
} from "./components/NewTaskDialog";
export { FormMessages } from "./components/FormMessages";
export { PendingFiles, usePendingFiles, type PendingFile } from "./components/PendingFiles";
export { useDraftGate, type GateDecision } from "./components/useDraftGate";
export { useNewTaskDialog } from "./components/useNewTaskDialog";
export { NewTaskTrigger, useNewTaskAuthor } from "./components/NewTaskButton";
