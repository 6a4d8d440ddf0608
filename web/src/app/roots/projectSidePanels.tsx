import { useEffect } from "react";
import { AiChatsPanel } from "@/features/ai-chats";
import { ProjectChatPanel } from "@/features/project-chat";
import { registerProjectSidePanel } from "@/features/projects";

/**
 * Offers the team chat and the project's AI chats beside every project page
 * while the application runs; the page itself knows neither feature.
 */
export function useProjectSidePanels() {
  useEffect(() => {
    const takeBackChat = registerProjectSidePanel("chat", ({ projectId, projectName, modal, onClose }) => (
      <ProjectChatPanel
        projectId={projectId}
        projectName={projectName}
        layout={modal ? "modal" : "sidebar"}
        onClose={onClose}
      />
    ));
    const takeBackAssistant = registerProjectSidePanel("assistant", ({ projectId, projectName, onClose }) => (
      <AiChatsPanel key={projectId} projectId={projectId} projectName={projectName} onClose={onClose} />
    ));
    return () => {
      takeBackChat();
      takeBackAssistant();
    };
  }, []);
}
