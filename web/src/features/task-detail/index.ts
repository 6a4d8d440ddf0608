// The full task form, its rules and its save, and the task's own page.
import { preloadableLazy } from "@/ui/lazy/preloadableLazy";
export * from "./model/taskForm";
export { saveEditedTask, type SaveOutcome, type TaskSaveSteps } from "./model/saveTask";
export { taskTreeOptions, dependencyOptions, type TreeOption } from "./model/taskTree";
export { useAccountTags } from "./model/useAccountTags";
export { ReviewChecklistField } from "./components/ReviewChecklistField";
export { AssigneePicker, type AssignableAgent, type AssignablePerson } from "./components/AssigneePicker";
export { TaskTagPicker } from "./components/TaskTagPicker";
// The page and its dialog load when first shown (or when preloaded, once the first page is drawn).
export const TaskDetailPage = preloadableLazy(() =>
  import("./components/TaskDetailPage").then((module) => module.TaskDetailPage),
);
export const TaskEditorDialog = preloadableLazy(() =>
  import("./components/TaskDetailPage").then((module) => module.TaskEditorDialog),
);
export type { TaskEditorDialogProps } from "./components/TaskDetailPage";
export { provideTaskCreateEditor, type TaskCreateEditorProps, type TaskCreateSetup } from "./model/createEditorSlot";
export type { TaskEditorHost } from "./components/TaskEditor";
export { TaskFormFields } from "./components/TaskFormFields";
export { useEditorOffers } from "./model/useEditorOffers";
export {
  createModeValues,
  newTaskRequestOf,
  type CreateModeInput,
  type NewTaskRequest,
  type TaskCreateSeed,
} from "./model/newTask";
export {
  loadDetailProject,
  loadProjectTaskOptions,
  type DetailProject,
  type ProjectTaskOption,
} from "./api/taskDetail";
export { TaskReadOnlyDetail } from "./components/TaskReadOnlyDetail";
