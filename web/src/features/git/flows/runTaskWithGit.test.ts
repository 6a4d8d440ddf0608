import { describe, expect, it, vi } from "vitest";
import type { DependencyConflict, PreparedTaskBranch } from "../api";
import { runTaskWithGit, type RunTaskWithGitOptions } from "./runTaskWithGit";

const TASK = { id: "1a2b3c4d-0000", name: "Pagina login", git_branch: null };
const BRANCH = "feature/pagina-login-1a2b3c4d";

function prepared(fields: Partial<PreparedTaskBranch> = {}): PreparedTaskBranch {
  return {
    branch: BRANCH,
    baseBranch: "main",
    baseCommit: "base",
    created: true,
    startPointContained: true,
    worktreePath: "/repo/.plinthwick/worktrees/t",
    worktreeRelativePath: ".plinthwick/worktrees/t",
    ...fields,
  };
}

function conflict(shas: string[], verificationError: string | null = null): DependencyConflict {
  return {
    branch: "feature/dep",
    dependencies: shas.map((sha) => ({ sha })),
    files: ["a.ts"],
    originalHead: "head0",
    verificationError,
  };
}

function fakeRun(answers: PreparedTaskBranch[], overrides: Partial<RunTaskWithGitOptions> = {}) {
  const queue = [...answers];
  const log: string[] = [];
  const options: RunTaskWithGitOptions = {
    enabled: true,
    conventionsEnabled: false,
    cwd: " /repo ",
    task: TASK,
    baseBranch: "main",
    prepare: vi.fn(async (...args: unknown[]) => {
      log.push(`prepare requireExisting=${String(args[4])}`);
      return queue.shift() ?? prepared();
    }),
    resolveDependencies: vi.fn(async () => {
      log.push("resolve");
    }),
    finish: vi.fn(async (cwd: string, base: string, message: string) => {
      log.push(`finish ${cwd} ${base} ${message}`);
      return { committed: true, branch: BRANCH, sha: "sha1" };
    }),
    comment: vi.fn(async (text: string) => {
      log.push(`comment ${text}`);
    }),
    notifyChat: vi.fn(async (text: string) => {
      log.push(`chat ${text}`);
    }),
    onLinked: vi.fn(async () => {
      log.push("linked");
    }),
    onError: vi.fn((text: string) => {
      log.push(`error ${text}`);
    }),
    work: vi.fn(async () => {
      log.push("work");
    }),
    ...overrides,
  };
  return { options, log };
}

describe("runTaskWithGit", () => {
  it("prepares, works in the worktree, then finishes, comments and links", async () => {
    const { options, log } = fakeRun([prepared({ restoreBranch: "develop" })]);
    await runTaskWithGit(options);
    expect(options.prepare).toHaveBeenCalledWith("/repo", BRANCH, "main", TASK.id, false);
    expect(options.work).toHaveBeenCalledWith({
      cwd: "/repo/.plinthwick/worktrees/t",
      worktreePath: "/repo/.plinthwick/worktrees/t",
      worktreeRelativePath: ".plinthwick/worktrees/t",
      branch: BRANCH,
    });
    expect(log).toEqual([
      "prepare requireExisting=false",
      "work",
      "finish /repo/.plinthwick/worktrees/t develop Pagina login",
      "comment Ho concluso il lavoro su “Pagina login”. È pronto per la tua verifica.\nLe modifiche della task sono state salvate. Puoi rivederle in Plinthwick Tree.",
      "linked",
    ]);
  });

  it("runs the work in the folder itself when git is off", async () => {
    const { options, log } = fakeRun([], { enabled: false, cwd: null });
    await runTaskWithGit(options);
    expect(options.work).toHaveBeenCalledWith({ cwd: "", worktreePath: null, worktreeRelativePath: null, branch: "" });
    expect(log).toEqual(["work"]);
  });

  it.each([
    [{ cwd: "  " }, [], "La task richiede la cartella locale del repository."],
    [{}, [prepared({ worktreePath: "" })], "Il worktree della task non è disponibile."],
    [{}, [prepared({ branch: "main" })], `Il worktree non è sul branch della task ${BRANCH}.`],
    [
      {},
      [prepared({ created: false, startPointContained: false, baseBranch: "develop" })],
      `Il branch esistente \`${BRANCH}\` non parte più da \`develop\`.`,
    ],
  ])("stops before any work: %j", async (overrides, answers, text) => {
    const { options, log } = fakeRun(answers, overrides);
    await expect(runTaskWithGit(options)).rejects.toThrow(text);
    expect(options.work).not.toHaveBeenCalled();
    expect(options.finish).not.toHaveBeenCalled();
    expect(log.find((line) => line.startsWith("error "))).toContain(text);
    const [chatText, metadata] = vi.mocked(options.notifyChat).mock.calls.at(-1)!;
    expect(chatText).toMatch(/\nLa task è stata spostata in blocked\.$/);
    if (text.startsWith("Il branch esistente")) expect(metadata).toMatchObject({ actions: ["discard"] });
  });

  it("resolves a dependency conflict, prepares again on the same worktree and reports the checks", async () => {
    const { options, log } = fakeRun([
      prepared({ dependencyConflict: conflict(["a", "b"]) }),
      prepared({ resolutionChecks: ["build", "test"] }),
    ]);
    await runTaskWithGit(options);
    expect(vi.mocked(options.prepare).mock.calls[1][5]).toEqual(conflict(["a", "b"]));
    const [location, instruction] = vi.mocked(options.resolveDependencies!).mock.calls[0];
    expect(location.cwd).toBe("/repo/.plinthwick/worktrees/t");
    expect(instruction).toContain('con veri merge (senza squash o rebase): [{"sha":"a"},{"sha":"b"}].');
    expect(log.slice(0, 6)).toEqual([
      "prepare requireExisting=false",
      "chat Ho rilevato conflitti tra i lavori. Avvio la risoluzione automatica e i controlli del progetto prima di proseguire.",
      "resolve",
      "prepare requireExisting=true",
      "chat Conflitti risolti e integrazione verificata. Controlli superati: build, test.",
      "work",
    ]);
  });

  it("stops after two attempts on the same dependency commits", async () => {
    const same = prepared({ dependencyConflict: conflict(["a"], "test rossi") });
    const { options } = fakeRun([same, same, same]);
    await expect(runTaskWithGit(options)).rejects.toThrow(
      "Impossibile completare la risoluzione automatica della dipendenza feature/dep. test rossi",
    );
    expect(options.resolveDependencies).toHaveBeenCalledTimes(2);
    expect(options.work).not.toHaveBeenCalled();
  });

  it("caps the attempts of one run when every attempt reports new commits", async () => {
    const changing = Array.from({ length: 10 }, (_, index) =>
      prepared({ dependencyConflict: conflict([`c${index}`]) }),
    );
    const { options } = fakeRun(changing);
    await expect(runTaskWithGit(options)).rejects.toThrow("Risoluzione non verificata.");
    expect(options.resolveDependencies).toHaveBeenCalledTimes(4);
  });

  it("fails at once without a resolver, and when the worktree moves during a resolution", async () => {
    const first = fakeRun([prepared({ dependencyConflict: conflict(["a"]) })], { resolveDependencies: undefined });
    await expect(runTaskWithGit(first.options)).rejects.toThrow("della dipendenza feature/dep");
    const moved = fakeRun([
      prepared({ dependencyConflict: conflict(["a"]) }),
      prepared({ worktreePath: "/elsewhere" }),
    ]);
    await expect(runTaskWithGit(moved.options)).rejects.toThrow(
      "Il worktree della task è cambiato durante la risoluzione dei conflitti.",
    );
  });

  it("always finishes after failed work, and raises the work's error before the finish's", async () => {
    const workError = new Error("agente caduto");
    const { options, log } = fakeRun([], {
      work: vi.fn(async () => {
        throw workError;
      }),
      finish: vi.fn(async () => ({ committed: false, branch: BRANCH, sha: null })),
    });
    await expect(runTaskWithGit(options)).rejects.toBe(workError);
    expect(log).toContain(
      "comment Non sono riuscito a completare “Pagina login”. Il task richiede ancora attenzione.\nQuesta esecuzione non ha prodotto nuove modifiche da salvare.",
    );
    expect(log.at(-1)).toBe("linked");

    const finishing = fakeRun([], {
      finish: vi.fn(async () => {
        throw new Error("");
      }),
    });
    await expect(runTaskWithGit(finishing.options)).rejects.toThrow();
    expect(finishing.options.onError).toHaveBeenCalledWith("Impossibile chiudere il branch Git");
    expect(finishing.options.onLinked).not.toHaveBeenCalled();
  });

  it("keeps the task's recorded branch and asks for the existing one", async () => {
    const { options } = fakeRun([prepared({ branch: "feature/kept" })], {
      task: { ...TASK, git_branch: " feature/kept " },
    });
    await runTaskWithGit(options);
    expect(options.prepare).toHaveBeenCalledWith("/repo", "feature/kept", "main", TASK.id, true);
  });

  it("ignores a chat note that cannot be posted", async () => {
    const { options } = fakeRun([prepared({ worktreePath: "  " })], {
      notifyChat: vi.fn(async () => {
        throw new Error("offline");
      }),
    });
    await expect(runTaskWithGit(options)).rejects.toThrow("Il worktree della task non è disponibile.");
  });
});
