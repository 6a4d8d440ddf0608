// One computer of a signed-in user with the project's folder
// (?email=&password=&project=&folder=): the analysis page and the plan page
// side by side, and this computer's assistant with its autonomy scheduler,
// which carries out the plan worker's actions. Documents and agent runs go
// to the agent host through the stand-in shell.
import { createRoot } from "react-dom/client";
import { useEffect, useState } from "react";
import { BrowserRouter } from "react-router";
import { TobbinAssistantProvider } from "@/features/assistant";
import { AuthProvider } from "@/features/auth";
import { ProjectAnalysisView } from "@/features/project-analysis";
import { projectLocalPaths } from "@/features/project-settings";
import { ProjectPlanView } from "@/features/plan-view";
import { backendClient } from "@/platform/backend";
import { writePersistedSetting } from "@/platform/store/persistedSetting";
import { loadPersistentStore } from "@/platform/store/persistentStore";
import { postAgentHost } from "@/platform/shell/agentHost";
import { ConfirmDialogHost } from "@/ui/confirm/ConfirmDialogHost";
import { inMemoryStore, installStandInShell, standInPromptStream } from "../standInShell";

const query = new URLSearchParams(window.location.search);
const place = Object.fromEntries(["email", "password", "project", "folder"].map((key) => [key, query.get(key) ?? ""]));

installStandInShell({
  ...inMemoryStore(),
  pi_document_workspace: ({ input }) => postAgentHost("documentWorkspace", { input }),
  pi_catalog: () => postAgentHost("catalog", {}),
  pi_list_global_skills: () => postAgentHost("listGlobalSkills", {}),
  available_project_directories: ({ paths }) =>
    (paths as [string, string][]).filter(([, folder]) => folder === place.folder).map(([id]) => id),
});
standInPromptStream();

function DocumentRoad() {
  const [userId, setUserId] = useState<string | null>(null);
  const [failure, setFailure] = useState("");
  useEffect(() => {
    backendClient.auth
      .signInWithPassword({ email: place.email, password: place.password })
      .then(async ({ data, error }) => {
        if (error) throw new Error(error.message);
        await writePersistedSetting(projectLocalPaths, { [place.project]: place.folder }, data.user.id);
        setUserId(data.user.id);
      })
      .catch((error: unknown) => setFailure(error instanceof Error ? error.message : String(error)));
  }, []);
  return (
    <main>
      {failure ? <p role="alert">{failure}</p> : null}
      <p data-testid="user">{userId ?? ""}</p>
      {userId ? (
        <BrowserRouter>
          <AuthProvider>
            <ConfirmDialogHost>
              <TobbinAssistantProvider>
                <ProjectAnalysisView projectId={place.project} />
                <ProjectPlanView projectId={place.project} />
              </TobbinAssistantProvider>
            </ConfirmDialogHost>
          </AuthProvider>
        </BrowserRouter>
      ) : null}
    </main>
  );
}

void loadPersistentStore().then(() => createRoot(document.getElementById("root")!).render(<DocumentRoad />));
