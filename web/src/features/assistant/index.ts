// The persona assistant's provider of a window: what runs in the background
// for the signed-in user while the window is open.
export { TobbinAssistantProvider, useTobbinAssistant, type TobbinAssistant } from "./TobbinAssistantProvider";
