// One computer of a signed-in user with the project's folder
// (?email=&password=&project=&folder=&name=): the analysis page and the plan page
// side by side, and this computer's assistant with its autonomy scheduler,
// which carries out the plan worker's actions, and the run app the plan's
// final delivery runs in. Documents, agent runs and runs of the project go
// to the agent host through the stand-in shell.
import { loadPageTexts } from "@/platform/i18n/dictionaries";
import { createRoot } from "react-dom/client";
import { BrowserRouter } from "react-router";
import { TobbinAssistantProvider } from "@/features/assistant";
import type { ReactNode } from "react";
import { AuthProvider, useAuth } from "@/features/auth";
import { ProjectAnalysisView } from "@/features/project-analysis";
import { ProjectPlanView } from "@/features/plan-view";
import { RunAppHost } from "@/features/run-app";
import { AppToaster } from "@/features/toasts";
import { AccountColumnsProvider } from "@/features/tasks";
import { loadPersistentStore } from "@/platform/store/persistentStore";
import { postAgentHost } from "@/platform/shell/agentHost";
import { ConfirmDialogHost } from "@/ui/confirm/ConfirmDialogHost";
import { TooltipProvider } from "@/ui/kit/Tooltip";
import { inMemoryStore, installStandInShell, standInPromptStream } from "../standInShell";
import { useSignedInWithFolder } from "../signedInWithFolder";

// The app loads the texts beyond its first view with the code that shows them; this page shows them at once.
await loadPageTexts("it");

const query = new URLSearchParams(window.location.search);
const place = Object.fromEntries(["email", "password", "project", "folder"].map((key) => [key, query.get(key) ?? ""]));
// The project's name, as the project page passes it (&name=, optional).
const projectName = query.get("name") ?? undefined;

installStandInShell({
  ...inMemoryStore(),
  pi_document_workspace: ({ input }) => postAgentHost("documentWorkspace", { input }),
  pi_catalog: () => postAgentHost("catalog", {}),
  pi_list_global_skills: () => postAgentHost("listGlobalSkills", {}),
  available_project_directories: ({ paths }) =>
    (paths as [string, string][]).filter(([, folder]) => folder === place.folder).map(([id]) => id),
});
standInPromptStream();

/** The board columns of the signed-in account, which the plan's progress reads. */
function AccountColumns({ children }: { children: ReactNode }) {
  const { currentAccount } = useAuth();
  return <AccountColumnsProvider accountId={currentAccount?.id ?? null}>{children}</AccountColumnsProvider>;
}

function DocumentRoad() {
  const { userId, failure } = useSignedInWithFolder(place.email, place.password, place.project, place.folder);
  return (
    <main>
      {failure ? <p role="alert">{failure}</p> : null}
      <p data-testid="user">{userId ?? ""}</p>
      {userId ? (
        <BrowserRouter>
          <AuthProvider>
            <ConfirmDialogHost>
              <TobbinAssistantProvider>
                <AccountColumns>
                  <TooltipProvider>
                    <ProjectAnalysisView projectId={place.project} projectName={projectName} />
                    <ProjectPlanView projectId={place.project} projectName={projectName} />
                    <RunAppHost userId={userId} />
                  </TooltipProvider>
                </AccountColumns>
              </TobbinAssistantProvider>
            </ConfirmDialogHost>
          </AuthProvider>
        </BrowserRouter>
      ) : null}
      <AppToaster position="bottom-left" />
    </main>
  );
}

void loadPersistentStore().then(() => createRoot(document.getElementById("root")!).render(<DocumentRoad />));
