import { useEffect } from "react";
import { registerProjectSidePanel } from "@/features/projects";
import { AiChatsPanel } from "./AiChatsPanel";

/** Offers the project's AI chats in the assistant place beside every project page. */
export function useAiChatsSidePanel() {
  useEffect(
    () =>
      registerProjectSidePanel("assistant", ({ projectId, projectName, onClose }) => (
        <AiChatsPanel key={projectId} projectId={projectId} projectName={projectName} onClose={onClose} />
      )),
    [],
  );
}
