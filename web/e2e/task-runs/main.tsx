// A page that runs this computer's task agent runs through the browser road
// for a signed-in user (?email=&password=&project=&folder=&account=&agent=):
// a card moved into the run column, the project queue, and a queue run sent
// to another runner, for the end-to-end test. The catalogue of this road
// lists no provider, so the choice hands the scripted agent to every run.
import { loadPageTexts } from "@/platform/i18n/dictionaries";
import { useEffect, useState } from "react";
import { createRoot } from "react-dom/client";
import { projectLocalPaths } from "@/features/project-settings";
import {
  applyStatusColumnAgent,
  startProjectQueue,
  startQueueOnRunner,
  taskRunDeps,
  type QueueDeps,
} from "@/features/task-runs";
import { loadAccountColumns, buildBoardColumnConfig, moveTaskOnBoard } from "@/features/tasks";
import { backendClient } from "@/platform/backend";
import { writePersistedSetting } from "@/platform/store/persistedSetting";

// The app loads the texts beyond its first view with the code that shows them; this page shows them at once.
await loadPageTexts("it");

const query = new URLSearchParams(window.location.search);
const place = {
  email: query.get("email") ?? "",
  password: query.get("password") ?? "",
  projectId: query.get("project") ?? "",
  folder: query.get("folder") ?? "",
  accountId: query.get("account") ?? "",
  agentId: query.get("agent") ?? "",
};

const shownErrors: string[] = [];

function scriptedDeps(): QueueDeps {
  const deps = taskRunDeps();
  return {
    ...deps,
    showError: (text) => void shownErrors.push(text),
    canRunLocally: () => true,
    choose: async () => ({
      kind: "local",
      turns: [
        {
          id: place.agentId,
          name: "Costruttore",
          provider: "scripted",
          model: "scripted",
          skillBodies: [],
          capabilityProfile: {},
        },
      ],
    }),
  };
}

function TaskRunsPage() {
  const [userId, setUserId] = useState<string | null>(null);
  const [taskId, setTaskId] = useState("");
  const [runner, setRunner] = useState("");
  const [state, setState] = useState("");

  useEffect(() => {
    void backendClient.auth.signInWithPassword({ email: place.email, password: place.password }).then(({ data }) => {
      const id = data.user?.id ?? null;
      if (!id) return;
      writePersistedSetting(projectLocalPaths, { [place.projectId]: place.folder }, id);
      setUserId(id);
    });
  }, []);

  const context = () => ({
    accountId: place.accountId,
    userId: userId!,
    projectId: place.projectId,
    projectName: "Sito",
    projectDescription: null,
    gitUser: { name: "Ada", email: "ada@example.test" },
    localPath: place.folder,
  });

  const intoRun = async () => {
    setState("running");
    const map = buildBoardColumnConfig(await loadAccountColumns(place.accountId));
    const { data } = await backendClient.from("tasks").select("status").eq("id", taskId).single<{ status: string }>();
    await moveTaskOnBoard({
      accountId: place.accountId,
      projectId: place.projectId,
      taskId,
      toColumn: map.run!,
      sortOrder: 0,
      siblingIds: null,
    });
    await applyStatusColumnAgent(
      {
        accountId: place.accountId,
        projectId: place.projectId,
        taskId,
        fromColumn: data?.status ?? null,
        toColumn: map.run!,
        map,
        userId,
      },
      scriptedDeps(),
    );
    setState("finished");
  };

  const queue = async () => {
    setState("running");
    await startProjectQueue(context(), { interactive: false }, scriptedDeps());
    setState("finished");
  };

  const queueOn = async () => {
    setState("running");
    const result = await startQueueOnRunner(
      { id: runner, name: "Computer di Bea", projectIds: [place.projectId] },
      place.accountId,
      [place.projectId],
    );
    setState(result ? `${result.status}: ${result.message ?? ""}` : "refused");
  };

  return (
    <main>
      <p data-testid="user">{userId ?? ""}</p>
      <label>
        task
        <input value={taskId} onChange={(event) => setTaskId(event.target.value)} />
      </label>
      <label>
        runner
        <input value={runner} onChange={(event) => setRunner(event.target.value)} />
      </label>
      <button onClick={() => void intoRun()}>Esegui</button>
      <button onClick={() => void queue()}>Coda</button>
      <button onClick={() => void queueOn()}>Coda altrove</button>
      <p data-testid="state">{state}</p>
      <ul aria-label="errors">
        {state === "running" ? null : shownErrors.map((text, index) => <li key={index}>{text}</li>)}
      </ul>
    </main>
  );
}

createRoot(document.getElementById("root")!).render(<TaskRunsPage />);
