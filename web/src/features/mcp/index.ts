// The account's MCP servers, their project bindings, the specs every agent
// turn gets, and the follow-up actions an agent may suggest.
import { preloadableLazy } from "@/ui/lazy/preloadableLazy";
export * from "./model/mcpServers";
export * from "./model/slugs";
export * from "./model/commandLine";
export * from "./model/presets";
export * from "./model/actionBlock";
export * from "./api";
export * from "./credentials";
export * from "./model/mcpSettings";
export { useMcpSettings } from "./useMcpSettings";
export { McpConnectButton, type McpConnectButtonProps } from "./components/McpConnectButton";
export { McpServerForm, type McpServerFormProps } from "./components/McpServerForm";
export type { ProjectMcpDialogProps } from "./components/ProjectMcpDialog";
// The dialog loads when first opened.
export const ProjectMcpDialog = preloadableLazy(() =>
  import("./components/ProjectMcpDialog").then((module) => module.ProjectMcpDialog),
);
export * from "./model/installDraft";
