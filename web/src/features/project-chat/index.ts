// The team chat of a project: its messages kept live, and the panel that shows and writes them.
import { preloadableLazy } from "@/ui/lazy/preloadableLazy";
export { useProjectChat, type ProjectChatState } from "./model/useProjectChat";
export { mergeProjectMessage, MESSAGE_MAX_LENGTH, type ProjectMessage } from "./model/messages";
export { notifyChatMessage, saveProjectMessage } from "./api/projectMessages";
export { ProjectChatPanel, type ProjectChatPanelProps } from "./components/ProjectChatPanel";
// The page loads when first shown.
export const ProjectChatPage = preloadableLazy(() =>
  import("./components/ProjectChatPage").then((module) => module.ProjectChatPage),
);
