// The quick new-task dialog: the draft, its files and the review its project's rules ask for.
export * from "./model/draft";
export { NewTaskDialog, type NewTaskDialogProps, type NewTaskSeed } from "./components/NewTaskDialog";
export { useNewTaskDialog } from "./components/useNewTaskDialog";
export { NewTaskButton, NewTaskTrigger, useNewTaskAuthor } from "./components/NewTaskButton";
