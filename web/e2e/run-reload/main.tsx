// A page that starts one task run in the agent runtime and, loaded again
// while it runs, follows the stored run to its end through the host's
// wait for the session, for the end-to-end test.
import { loadPageTexts } from "@/platform/i18n/dictionaries";
import { useEffect, useState } from "react";
import { createRoot } from "react-dom/client";
import {
  markTaskRunning,
  registerProjectContext,
  restoreAgentRuntime,
  resumeAgentRuntime,
  setResumedRunFinisher,
  updateProjectRun,
  agentRuntime,
} from "@/features/agent-runtime";
import { runAgentTurn } from "@/features/agents";

// The app loads the texts beyond its first view with the code that shows them; this page shows them at once.
await loadPageTexts("it");

const projectId = "p1";
const task = { id: "t1", name: "Note" };
const sessionKey = "task:p1:t1:reload";
const restored = restoreAgentRuntime();

function Page() {
  const [status, setStatus] = useState(restored.length ? "resuming" : "idle");

  useEffect(() => {
    if (!restored.length) return;
    setResumedRunFinisher(async (run) => setStatus(`finished ${run.taskId}: ${run.failure ?? "ok"}`));
    void resumeAgentRuntime().then(() => {
      const running = agentRuntime.state(projectId).runningTaskIds.length > 0;
      setStatus((current) => `${current === "resuming" ? "gone" : current}; running ${running}`);
    });
  }, []);

  const start = () => {
    registerProjectContext({ projectId, projectName: "Sito", accountId: null });
    markTaskRunning(projectId, task);
    updateProjectRun(projectId, { sessionKey, sessionKeyByTaskId: { [task.id]: sessionKey } });
    setStatus("running");
    void runAgentTurn({ sessionKey, provider: "scripted", model: "scripted", message: "lavora a lungo" }).then(
      () => setStatus("done here"),
      () => setStatus("failed here"),
    );
  };

  return (
    <main>
      <button type="button" onClick={start}>
        Avvia
      </button>
      <p role="status">{status}</p>
    </main>
  );
}

createRoot(document.getElementById("root")!).render(<Page />);
