export { toast } from "sonner";
export { AppToaster, type AppToasterProps } from "./components/AppToaster";
export * from "./model/constants";
export { desktopTobbinVisible } from "./model/personaVisibility";
