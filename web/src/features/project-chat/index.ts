// The team chat of a project: its messages kept live, and the panel that shows and writes them.
export { useProjectChat, type ProjectChatState } from "./model/useProjectChat";
export { mergeProjectMessage, MESSAGE_MAX_LENGTH, type ProjectMessage } from "./model/messages";
export { saveProjectMessage } from "./api/projectMessages";
export { ProjectChatPanel, type ProjectChatPanelProps } from "./components/ProjectChatPanel";
export { ProjectChatPage } from "./components/ProjectChatPage";
export { useProjectChatSidePanel } from "./components/useProjectChatSidePanel";
