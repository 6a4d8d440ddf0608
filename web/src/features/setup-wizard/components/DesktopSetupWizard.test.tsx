import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { SETUP_FLAGS, type DesktopEnvStatus } from "@/features/environment";
import { installFakeShell } from "@/test/fakeShell";
import { DesktopSetupWizard } from "./DesktopSetupWizard";

const READY: DesktopEnvStatus = {
  ready: true,
  os: "linux",
  git: { installed: true, version: "2.39.5", path: "/usr/bin/git" },
  node: {
    preference: "bundled",
    ready: true,
    bundled: { available: true, version: "v20.19.0", path: "/home/u/.plinthwick/runtime/node/bin/node" },
    system: { available: false },
  },
  docker: { installed: true, running: true, version: "24.0.5", path: "/usr/bin/docker" },
};

function wizardShell(status: DesktopEnvStatus) {
  const shell = installFakeShell("main");
  shell.handle("desktop_env_status", () => status);
  shell.handle("media_permission_status", () => [1, 1, 4]);
  shell.handle("pi_catalog", () => ({
    available: true,
    providers: [{ id: "p", name: "P", authenticated: true, auth: {}, models: [] }],
  }));
  return shell;
}

const next = (label: string) => fireEvent.click(screen.getByRole("button", { name: label }));
const enabled = (label: string) =>
  waitFor(() => expect((screen.getByRole("button", { name: label }) as HTMLButtonElement).disabled).toBe(false));

describe("setup wizard", () => {
  it("walks every step on a ready computer and sets the markers at the end", async () => {
    wizardShell(READY);
    const onReady = vi.fn();
    render(<DesktopSetupWizard initialStatus={READY} onReady={onReady} />);
    expect(screen.getByTestId("setup-step-git").textContent).toContain("2.39.5");
    next("Continua");
    expect(screen.getByTestId("setup-step-docker").textContent).toContain("Installato");
    next("Continua");
    expect(window.localStorage.getItem(SETUP_FLAGS.dockerPromptSeen)).toBe("1");
    expect(screen.getByRole("radio", { name: /Node di Plinthwick/ }).getAttribute("aria-checked")).toBe("true");
    next("Continua");
    await waitFor(() => expect(screen.getByTestId("permission-screen").textContent).toContain("Su richiesta"));
    await enabled("Continua");
    next("Continua");
    expect(screen.getByTestId("setup-step-agents")).toBeTruthy();
    next("Continua");
    await waitFor(() => expect(screen.getByTestId("capability-local").textContent).toContain("Disponibile"));
    expect(screen.getByTestId("capability-calls").textContent).toContain("Microfono e videocamera sono pronti.");
    next("Entra nell’ufficio");
    expect(onReady).toHaveBeenCalledTimes(1);
    expect(window.localStorage.getItem(SETUP_FLAGS.permissionsSeen)).toBe("1");
    expect(window.localStorage.getItem(SETUP_FLAGS.agentsSeen)).toBe("1");
  });

  it("installs a missing git, showing its progress lines and the fresh status", async () => {
    const missing = { ...READY, git: { installed: false, error: "Git non è installato." } };
    const shell = wizardShell(missing);
    shell.handle("desktop_env_install", () => {
      shell.deliver("desktop-env-log", { tool: "git", line: "/usr/bin/pkexec /usr/bin/apt-get install -y git" });
      shell.deliver("desktop-env-log", { tool: "git", line: "Setting up git" });
      return { status: READY, pending: false, error: null };
    });
    render(<DesktopSetupWizard initialStatus={missing} onReady={() => undefined} />);
    expect(screen.getByRole("button", { name: "Configura più tardi" })).toBeTruthy();
    next("Installa Git");
    await waitFor(() => expect(screen.getByTestId("setup-step-git").textContent).toContain("Installato"));
    expect(screen.getByTestId("setup-log").textContent).toBe(
      "/usr/bin/pkexec /usr/bin/apt-get install -y git\nSetting up git",
    );
    expect(screen.getByRole("button", { name: "Continua" })).toBeTruthy();
  });

  it("shows a refused install's text and keeps the Node step closed until a choice is ready", async () => {
    const unchosen = { ...READY, node: { ...READY.node, preference: null, ready: false } };
    const shell = wizardShell(unchosen);
    shell.handle("desktop_env_choose_node", () => ({
      ...unchosen,
      node: { ...unchosen.node, preference: "bundled", bundled: { available: false } },
    }));
    shell.handle("desktop_env_install", () => {
      throw new Error("Installazione già in corso.");
    });
    render(<DesktopSetupWizard initialStatus={unchosen} onReady={() => undefined} />);
    next("Continua");
    next("Continua");
    expect((screen.getByRole("button", { name: "Continua" }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByRole("radio", { name: /Node di Plinthwick/ }));
    await waitFor(() => screen.getByRole("button", { name: "Installa Node di Plinthwick" }));
    next("Installa Node di Plinthwick");
    await waitFor(() => expect(screen.getByRole("alert").textContent).toBe("Installazione già in corso."));
    expect((screen.getByRole("button", { name: "Continua" }) as HTMLButtonElement).disabled).toBe(true);
  });
});
