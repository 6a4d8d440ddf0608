// Speech into text fields: the desktop shell's recogniser, else the browser's.
export { DictationButton } from "./components/DictationButton";
export { joinDictated } from "./model/joinText";
