import { useEffect } from "react";
import { AiChatsPanel } from "@/features/ai-chats";
import { ProjectAssistantPanel } from "@/features/persona";
import { ProjectChatPanel } from "@/features/project-chat";
import { registerProjectSidePanel, type ProjectSidePanelProps } from "@/features/projects";
import { useMemberPermissions } from "@/features/team-admin";

/** The team chat beside a project page: members without the chat's write right read it only. */
function ProjectChatSide(props: ProjectSidePanelProps) {
  const { canWriteChat } = useMemberPermissions();
  return (
    <ProjectChatPanel
      projectId={props.projectId}
      projectName={props.projectName}
      layout={props.modal ? "modal" : "sidebar"}
      onClose={props.onClose}
      targetMessageId={props.targetMessageId}
      onInvalidTargetMessage={props.onInvalidTargetMessage}
      canWrite={canWriteChat}
    />
  );
}

/**
 * Offers the team chat, the project's AI chats and the persona's project
 * assistant beside every project page while the application runs; the page
 * itself knows none of these features.
 */
export function useProjectSidePanels() {
  useEffect(() => {
    const takeBackChat = registerProjectSidePanel("chat", (props) => <ProjectChatSide {...props} />);
    const takeBackAssistant = registerProjectSidePanel("assistant", ({ projectId, projectName, onClose }) => (
      <AiChatsPanel key={projectId} projectId={projectId} projectName={projectName} onClose={onClose} />
    ));
    const takeBackTobbin = registerProjectSidePanel("tobbin", ({ projectId, projectName, onClose }) => (
      <ProjectAssistantPanel projectId={projectId} projectName={projectName} onClose={onClose} />
    ));
    return () => {
      takeBackChat();
      takeBackAssistant();
      takeBackTobbin();
    };
  }, []);
}
