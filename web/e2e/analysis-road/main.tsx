// The analysis page of one signed-in user on a computer with the project's
// folder (?email=&password=&project=&folder=): the documents are written in
// that folder by the agent host through the stand-in shell, and published
// to the real backend; agent runs go to the agent host's deterministic agent.
// `window.seedAnalysis(document)` publishes a
// structured analysis the way an agent run would hand one over.
import { loadPageTexts } from "@/platform/i18n/dictionaries";
import { createRoot } from "react-dom/client";
import { BrowserRouter } from "react-router";
import { AuthProvider } from "@/features/auth";
import { ProjectAnalysisView } from "@/features/project-analysis";
import { loadProjectAnalysisOfProject, saveEditedAnalysis } from "@/features/project-analysis/api/analysisStore";
import { parseAnalysisDocument } from "@/features/project-analysis/model/analysisDocument";
import { loadPersistentStore } from "@/platform/store/persistentStore";
import { postAgentHost } from "@/platform/shell/agentHost";
import { inMemoryStore, installStandInShell, standInPromptStream } from "../standInShell";
import { useSignedInWithFolder } from "../signedInWithFolder";

// The app loads the texts beyond its first view with the code that shows them; this page shows them at once.
await loadPageTexts("it");

const query = new URLSearchParams(window.location.search);
const place = Object.fromEntries(["email", "password", "project", "folder"].map((key) => [key, query.get(key) ?? ""]));

installStandInShell({
  ...inMemoryStore(),
  // The native side forwards the document workspace to the agent host.
  pi_document_workspace: ({ input }) => postAgentHost("documentWorkspace", { input }),
  pi_catalog: () => postAgentHost("catalog", {}),
  available_project_directories: ({ paths }) =>
    (paths as [string, string][]).filter(([, folder]) => folder === place.folder).map(([id]) => id),
});
// Agent runs stream their events to the page, as the desktop's "pi-event" does.
standInPromptStream();

async function seedAnalysis(document: Record<string, unknown>): Promise<void> {
  const record = await loadProjectAnalysisOfProject(place.project);
  if (!record) throw new Error("no analysis to seed");
  await saveEditedAnalysis(place.folder, record, parseAnalysisDocument({ ...document, id: record.id }));
}
Object.assign(window, { seedAnalysis });

function AnalysisPage() {
  const { userId, failure } = useSignedInWithFolder(place.email, place.password, place.project, place.folder);
  return (
    <main>
      {failure ? <p role="alert">{failure}</p> : null}
      <p data-testid="user">{userId ?? ""}</p>
      {userId ? (
        <BrowserRouter>
          <AuthProvider>
            <ProjectAnalysisView projectId={place.project} />
          </AuthProvider>
        </BrowserRouter>
      ) : null}
    </main>
  );
}

void loadPersistentStore().then(() => createRoot(document.getElementById("root")!).render(<AnalysisPage />));
