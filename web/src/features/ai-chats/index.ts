// The AI chats of a project and of its tasks: the chat records kept live,
// the chat view with its composer, and the panel beside the project page.
export * from "./model/chatList";
export { useProjectAiChats, type ProjectAiChats } from "./model/useProjectAiChats";
export { renameAiChat, deleteAiChat } from "./api/chatWrites";
export { AgentChatView } from "./components/AgentChatView";
export { AiChatsPanel } from "./components/AiChatsPanel";
export { TaskAiChat } from "./components/TaskAiChat";
export { TaskChatPanel, type TaskChatSending } from "./components/TaskChatPanel";
