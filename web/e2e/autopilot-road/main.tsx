// One computer of a signed-in user, as the desktop application's workspace
// runs it (?email=&password=&project=&folder=), or its persona window with
// &window=persona: the assistant provider with
// its autonomy scheduler and learning loop, the native commands the agent
// host serves through the stand-in shell, and what the scheduler is doing
// written out for the end-to-end test beside the Autopilot panel's line.
import { loadPageTexts } from "@/platform/i18n/dictionaries";
import { createRoot } from "react-dom/client";
import { BrowserRouter } from "react-router";
import PersonaRoot from "@/app/roots/PersonaRoot";
import { TobbinAssistantProvider, useTobbinAssistant } from "@/features/assistant";
import { AuthProvider } from "@/features/auth";
import { SchedulerActivityLine, useSchedulerActivity } from "@/features/autopilot";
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
  // Commands the native side forwards to the agent host under their camel-case names.
  pi_catalog: () => postAgentHost("catalog", {}),
  pi_list_global_skills: () => postAgentHost("listGlobalSkills", {}),
  // The folders this page was given exist: the test made them.
  available_project_directories: ({ paths }) =>
    (paths as [string, string][]).filter(([, folder]) => folder === place.folder).map(([id]) => id),
});
standInPromptStream();

function Activity() {
  const activity = useSchedulerActivity();
  const { missionError } = useTobbinAssistant();
  return (
    <>
      <pre data-testid="activity">{JSON.stringify(activity)}</pre>
      <p data-testid="mission-error">{missionError ?? ""}</p>
      <SchedulerActivityLine projectId={place.project} />
    </>
  );
}

function AutopilotPage() {
  const { userId, failure } = useSignedInWithFolder(place.email, place.password, place.project, place.folder);
  return (
    <main>
      {failure ? <p role="alert">{failure}</p> : null}
      <p data-testid="user">{userId ?? ""}</p>
      {userId && query.get("window") === "persona" ? (
        <>
          <PersonaRoot />
          <Activity />
        </>
      ) : userId ? (
        <BrowserRouter>
          <AuthProvider>
            <TobbinAssistantProvider>
              <Activity />
            </TobbinAssistantProvider>
          </AuthProvider>
        </BrowserRouter>
      ) : null}
    </main>
  );
}

void loadPersistentStore().then(() => createRoot(document.getElementById("root")!).render(<AutopilotPage />));
