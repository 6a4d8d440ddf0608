// The quick new-task dialog: the draft, its files and the review its project's rules ask for.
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
