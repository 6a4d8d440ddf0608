export { askChoice, askConfirmation, type ConfirmAnswer, type ConfirmOptions } from "./confirmation";
export { ConfirmDialogHost } from "./ConfirmDialogHost";
