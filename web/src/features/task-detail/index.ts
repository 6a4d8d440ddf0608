// The full task form, its rules and its save, and the task's own page.
export * from "./model/taskForm";
export { saveEditedTask, type SaveOutcome, type TaskSaveSteps } from "./model/saveTask";
export { taskTreeOptions, dependencyOptions, type TreeOption } from "./model/taskTree";
export { useAccountTags } from "./model/useAccountTags";
export { ReviewChecklistField } from "./components/ReviewChecklistField";
export { AssigneePicker, type AssignableAgent, type AssignablePerson } from "./components/AssigneePicker";
export { TaskTagPicker } from "./components/TaskTagPicker";
export { TaskDetailPage, TaskEditorDialog, type TaskEditorDialogProps } from "./components/TaskDetailPage";
export type { TaskCreateSetup } from "./components/TaskCreateEditor";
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
