export { toast } from "sonner";
export { AppToaster, type AppToasterProps } from "./AppToaster";
export * from "./constants";
