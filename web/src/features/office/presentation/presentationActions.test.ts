import { describe, expect, it, vi } from "vitest";
import type { PresentationStage } from "@/features/calls";
import { PresentationActions, type PresentationHost, type PresentationMedia } from "./presentationActions";
import { saveStageWithImage } from "./usePresentation";

/** A presenter's room: media that joins and shares at once, and a stage store whose answers the test sets. */
function setup({ share = true, saves = [true] as boolean[] } = {}) {
  const log: string[] = [];
  const state = {
    sessionId: "s1" as string | null,
    zoneKey: "zone:z" as string | null,
    role: "presenter" as "presenter" | "viewer" | null,
    stage: { started: false, message: "soon", imagePath: null } as PresentationStage,
    stageBusy: false,
  };
  const media: PresentationMedia & { current: { active: boolean; screenSharing: boolean; localScreen: unknown } } = {
    current: { active: false, screenSharing: false, localScreen: null },
    join: async () => void (log.push("join"), (media.current.active = true)),
    toggleScreen: async () => {
      log.push("toggleScreen");
      if (media.current.screenSharing) media.current = { ...media.current, screenSharing: false, localScreen: null };
      else if (share) media.current = { ...media.current, screenSharing: true, localScreen: {} };
    },
    leave: () => void (log.push("leave"), (media.current.active = false)),
  };
  const host: PresentationHost = {
    now: () => state,
    media: () => media,
    save: async (stage) => {
      log.push(`save:${stage.started}`);
      const saved = saves.shift() ?? true;
      if (saved) state.stage = stage;
      return saved;
    },
    changed: () => undefined,
  };
  return { actions: new PresentationActions(host), log, state, media };
}

describe("presentation actions", () => {
  it("starts by joining, sharing a screen and then saving the stage as started", async () => {
    const h = setup();
    await h.actions.startPresentation();
    expect(h.log).toEqual(["join", "toggleScreen", "save:true"]);
    expect(h.state.stage.started).toBe(true);
  });

  it.each([
    ["no screen was shared", { share: false }, ["join", "toggleScreen"]],
    [
      "the stage could not be saved: sharing stops again",
      { saves: [false] },
      ["join", "toggleScreen", "save:true", "toggleScreen"],
    ],
  ])("leaves the screen unshared when %s", async (_case, options, log) => {
    const h = setup(options);
    await h.actions.startPresentation();
    expect(h.log).toEqual(log);
    expect(h.media.current.screenSharing).toBe(false);
    expect(h.state.stage.started).toBe(false);
  });

  it("starts nothing for a viewer, or while the stage is busy", async () => {
    for (const change of [{ role: "viewer" as const }, { stageBusy: true }]) {
      const h = setup();
      Object.assign(h.state, change);
      await h.actions.startPresentation();
      expect(h.log).toEqual([]);
    }
  });

  it("stops once for two asks, after a start still running, then stops sharing", async () => {
    const h = setup();
    const started = h.actions.startPresentation();
    const first = h.actions.stopPresentation();
    const second = h.actions.stopPresentation();
    await Promise.all([started, first, second]);
    expect(h.log).toEqual(["join", "toggleScreen", "save:true", "save:false", "toggleScreen"]);
    expect(h.media.current.screenSharing).toBe(false);
  });

  it("gives up a stop when the zone changed while it waited for the start", async () => {
    const h = setup();
    const started = h.actions.startPresentation();
    const stopped = h.actions.stopStage();
    h.state.zoneKey = "zone:other";
    await started;
    expect(await stopped).toBe(false);
    expect(h.log).not.toContain("save:false");
  });

  it("answers true with nothing to stop, and ends the call before the stage", async () => {
    const h = setup();
    expect(await h.actions.stopStage()).toBe(true);
    h.state.stage = { ...h.state.stage, started: true };
    await h.actions.endCall();
    expect(h.log).toEqual(["leave", "save:false"]);
  });
});

describe("saving a stage with its image", () => {
  const where = { accountId: "a", zoneKey: "zone:z", userId: "u", previousPath: "a/zone:z/u/old.png" };
  const stage: PresentationStage = { started: false, message: "m", imagePath: where.previousPath };
  function store(saveFails: boolean) {
    return {
      uploadPresentationImage: vi.fn(async () => "a/zone:z/u/new.png"),
      savePresentationStage: vi.fn(async () => {
        if (saveFails) throw new Error("refused");
      }),
      removePresentationImage: vi.fn(async (_path: string) => undefined),
    };
  }
  const image = new File(["x"], "x.png", { type: "image/png" });

  it.each([
    ["a new image replaces and deletes the old one", false, image, "a/zone:z/u/new.png", ["a/zone:z/u/old.png"]],
    ["a failed save deletes the new upload", true, image, null, ["a/zone:z/u/new.png"]],
    ["a message alone keeps the image", false, null, "a/zone:z/u/old.png", []],
  ])("%s", async (_case, saveFails, file, savedPath, removed) => {
    const files = store(saveFails);
    const saved = await saveStageWithImage(files, where, stage, file);
    expect(saved?.imagePath ?? null).toBe(savedPath);
    expect(files.removePresentationImage.mock.calls.map(([path]) => path)).toEqual(removed);
  });
});
