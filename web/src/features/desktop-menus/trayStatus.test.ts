import { afterEach, describe, expect, it, vi } from "vitest";
import { setCurrentLocale } from "@/platform/i18n/translator";
import { installMenuShellDouble } from "@/test/menuShellDouble";
import { handleTrayEvent, pushTrayStatus, restoreMainWindowFromPage, trayStatusOf } from "./trayStatus";

const record = (projectId: string, projectName: string | null, busy = true) => ({ projectId, projectName, busy });

afterEach(() => setCurrentLocale("it"));

describe("the tray status", () => {
  it("has one row per busy project, the first record winning", () => {
    const status = trayStatusOf([
      record("p1", "Alpha"),
      record("p1", "Alpha (second run)"),
      record("p2", "Beta", false),
      record("", "No id"),
    ]);
    expect(status).toEqual({ busy: true, projects: [{ id: "p1", name: "Alpha" }] });
  });

  it("names blank projects with the translated fallback and trims the others", () => {
    setCurrentLocale("en");
    expect(trayStatusOf([record("p1", "   "), record("p2", null), record("p3", "  Zeta ")]).projects).toEqual([
      { id: "p1", name: "Project" },
      { id: "p2", name: "Project" },
      { id: "p3", name: "Zeta" },
    ]);
  });

  it("sorts names the way the UI language does", () => {
    const names = ["zebra", "Äpfel", "apple", "Zürich"].map((name, index) => record(`p${index}`, name));
    setCurrentLocale("de");
    expect(trayStatusOf(names).projects.map((project) => project.name)).toEqual(["Äpfel", "apple", "zebra", "Zürich"]);
  });

  it("is idle with no busy project", () => {
    expect(trayStatusOf([record("p1", "Alpha", false)])).toEqual({ busy: false, projects: [] });
  });

  it("is sent with the tray texts, and a refusal is swallowed", async () => {
    const shell = installMenuShellDouble();
    await expect(pushTrayStatus({ busy: true, projects: [{ id: "p1", name: "Alpha" }] })).resolves.toBeUndefined();
    expect(shell.calls).toEqual([
      {
        command: "set_tray_status",
        args: {
          busy: true,
          projects: [{ id: "p1", name: "Alpha" }],
          labels: {
            open: "Apri Plinthwick Office",
            tobbin: "Parla con Tobbin",
            empty: "Nessun progetto in corso",
            more: "+ altri {count}",
            quit: "Esci",
            tooltipBusy: "Plinthwick Office — run in corso",
            projectFallback: "Progetto",
          },
        },
      },
    ]);
  });
});

describe("tray clicks", () => {
  it.each([
    ["tray-project:p1", "/projects/p1/overview"],
    ["tray-project:  p 2 ", "/projects/p%202/overview"],
    ["tray-project:../login", "/projects/..%2Flogin/overview"],
  ])("%s opens its project page", (id, path) => {
    const navigate = vi.fn();
    handleTrayEvent(id, navigate, vi.fn());
    expect(navigate).toHaveBeenCalledExactlyOnceWith(path);
  });

  it.each(["tray-project:", "tray-project:   ", "tray-quit", "tray-tobbin", "tray-empty", "other"])(
    "%s does nothing",
    (id) => {
      const navigate = vi.fn();
      const onOpen = vi.fn();
      handleTrayEvent(id, navigate, onOpen);
      expect(navigate).not.toHaveBeenCalled();
      expect(onOpen).not.toHaveBeenCalled();
    },
  );

  it("tray-open brings the main window forward", () => {
    const onOpen = vi.fn();
    handleTrayEvent("tray-open", vi.fn(), onOpen);
    expect(onOpen).toHaveBeenCalledOnce();
  });
});

describe("bringing the main window forward", () => {
  it("restores the standard frame, then unminimises, shows and focuses, past failing steps", async () => {
    const shell = installMenuShellDouble();
    shell.fail("window.setTitleBarStyle", "L'operazione window.setTitleBarStyle non è ancora disponibile.");
    await restoreMainWindowFromPage();
    expect(shell.operations).toEqual([
      { operation: "window.getAllWindows", args: {} },
      { operation: "window.setMinSize", args: { label: "main", width: 700, height: 600 } },
      { operation: "window.setDecorations", args: { label: "main", value: true } },
      { operation: "window.setResizable", args: { label: "main", value: true } },
      { operation: "window.setTitleBarStyle", args: { label: "main", style: "overlay" } },
      { operation: "window.unminimize", args: { label: "main" } },
      { operation: "window.show", args: { label: "main" } },
      { operation: "window.setFocus", args: { label: "main" } },
    ]);
  });

  it("does nothing when there is no main window", async () => {
    const shell = installMenuShellDouble("desktop-avatar");
    shell.windows.splice(0, shell.windows.length, "desktop-avatar");
    await restoreMainWindowFromPage();
    expect(shell.operations.map((entry) => entry.operation)).toEqual(["window.getAllWindows"]);
  });
});
