import { useEffect } from "react";
import { registerProjectSidePanel } from "@/features/projects";
import { ProjectChatPanel } from "./ProjectChatPanel";

/** Offers the team chat beside every project page while the application runs. */
export function useProjectChatSidePanel() {
  useEffect(
    () =>
      registerProjectSidePanel("chat", ({ projectId, projectName, modal, onClose }) => (
        <ProjectChatPanel
          projectId={projectId}
          projectName={projectName}
          layout={modal ? "modal" : "sidebar"}
          onClose={onClose}
        />
      )),
    [],
  );
}
