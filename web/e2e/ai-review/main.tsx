// A page that runs the AI pre-review of a draft through the browser road: the
// scripted agent behind "/__pi" answers, the repository state is read from
// the real folder (?cwd=...), and the answer is parsed and shown as the
// approvers see it. The backend's parts (the draft context, the account's
// agents, the knowledge search) are given by the page.
import { loadPageTexts } from "@/platform/i18n/dictionaries";
import { useState, type FormEvent } from "react";
import { createRoot } from "react-dom/client";
import { AiReviewView, analyzeTaskDraft, LIVE_SERVICES, type StoredAiReview } from "@/features/task-approvals";

// The app loads the texts beyond its first view with the code that shows them; this page shows them at once.
await loadPageTexts("it");

const cwd = new URLSearchParams(window.location.search).get("cwd") ?? "";
const services = {
  ...LIVE_SERVICES,
  // The browser road stands in for the desktop application's agent host.
  desktop: () => true,
  localPath: () => cwd,
  draftContext: async () => ({ projectId: "p1" }),
  agents: async () => [{ id: "rev", name: "Revisore", provider: "scripted", model: "scripted" }],
  model: async () => ({ provider: "scripted", model: "scripted" }),
  searchSources: async () => ({ sources: [] }),
  lessons: async () => [],
};

function AiReviewPage() {
  const [name, setName] = useState("");
  const [review, setReview] = useState<StoredAiReview | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const [running, setRunning] = useState(false);

  const run = async (event: FormEvent) => {
    event.preventDefault();
    setRunning(true);
    setFailure(null);
    setReview(null);
    try {
      setReview(
        await analyzeTaskDraft(
          {
            userId: "u1",
            accountId: "a1",
            projectId: "p1",
            agentId: "rev",
            draft: { name, description: "Un modulo di contatto", review_checklist: [{ text: "Il modulo invia" }] },
            signal: new AbortController().signal,
          },
          services,
        ),
      );
    } catch (caught) {
      setFailure(caught instanceof Error ? caught.message : String(caught));
    } finally {
      setRunning(false);
    }
  };

  return (
    <main>
      <form onSubmit={run}>
        <label>
          Titolo
          <input value={name} onChange={(event) => setName(event.target.value)} />
        </label>
        <button type="submit" disabled={running}>
          Esegui prerevisione AI
        </button>
      </form>
      {review ? <AiReviewView review={review} /> : null}
      {failure ? <p role="alert">{failure}</p> : null}
    </main>
  );
}

createRoot(document.getElementById("root")!).render(<AiReviewPage />);
