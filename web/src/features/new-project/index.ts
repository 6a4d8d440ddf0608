// Creating a project: the dialog with its choice and forms, and its entry in the header.
export { NewProjectController, type NewProjectControllerProps } from "./components/NewProjectController";
export { NewProjectEntry } from "./components/NewProjectEntry";
