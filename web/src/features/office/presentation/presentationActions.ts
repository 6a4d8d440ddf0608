// What the presenter of a zone does: start by sharing a screen, stop, save
// the waiting stage; and the end of the zone call. Each action re-checks after
// every wait that the room session and the zone are still the same.
import type { PresentationRole, PresentationStage } from "@/features/calls";

/** The parts of the room media the presentation drives. */
export interface PresentationMedia {
  readonly current: { active: boolean; screenSharing: boolean; localScreen: unknown };
  join(video?: boolean, origin?: string): Promise<void>;
  toggleScreen(ownerDocument?: Document): Promise<void>;
  leave(): void;
}

export interface PresentationHost {
  /** The newest state of the room, read at the moment of asking. */
  now(): {
    sessionId: string | null;
    zoneKey: string | null;
    role: PresentationRole | null;
    stage: PresentationStage;
    stageBusy: boolean;
  };
  media(): PresentationMedia;
  save(stage: PresentationStage, image?: File | null): Promise<boolean>;
  /** A start began or ended. */
  changed(): void;
}

export class PresentationActions {
  private starting: Promise<void> | null = null;
  private stopping: { key: string; done: Promise<boolean> } | null = null;

  constructor(private readonly host: PresentationHost) {}

  get startRunning(): boolean {
    return this.starting !== null;
  }

  private key(): string {
    const { sessionId, zoneKey } = this.host.now();
    return `${sessionId}|${zoneKey}`;
  }

  /**
   * Ends the stage of a presenter whose presentation runs or is starting; a
   * stop already running for the same zone is shared. True when there was
   * nothing to stop or the stop was saved.
   */
  stopStage(): Promise<boolean> {
    const key = this.key();
    if (this.stopping?.key === key) return this.stopping.done;
    const now = this.host.now();
    if (now.role !== "presenter" || (!now.stage.started && !this.starting)) return Promise.resolve(true);
    const done = (async () => {
      await this.starting?.catch(() => undefined);
      if (this.key() !== key) return false;
      return this.host.save({ ...this.host.now().stage, started: false });
    })();
    const entry = { key, done };
    this.stopping = entry;
    void done.finally(() => {
      if (this.stopping === entry) this.stopping = null;
    });
    return done;
  }

  /** The seated presenter joins if needed, shares a screen, then marks the stage started. */
  startPresentation(ownerDocument?: Document): Promise<void> {
    const now = this.host.now();
    if (now.role !== "presenter" || this.starting || now.stageBusy) return Promise.resolve();
    const key = this.key();
    const media = () => this.host.media();
    const run = (async () => {
      if (!media().current.active) await media().join(false, "presentation");
      if (this.key() !== key || !media().current.active) return;
      if (!media().current.screenSharing) await media().toggleScreen(ownerDocument);
      if (this.key() !== key || !media().current.screenSharing) return;
      const saved = await this.host.save({ ...this.host.now().stage, started: true });
      if (!saved && this.key() === key && media().current.screenSharing) await media().toggleScreen();
    })();
    this.starting = run;
    this.host.changed();
    void run.finally(() => {
      if (this.starting === run) this.starting = null;
      this.host.changed();
    });
    return run;
  }

  /** Ends the stage, then the sharing of the screen shared when asked (or by the start it waited for). */
  async stopPresentation(): Promise<void> {
    await this.starting?.catch(() => undefined);
    const screen = this.host.media().current.localScreen;
    const stopped = await this.stopStage();
    const media = this.host.media();
    if (stopped && media.current.screenSharing && media.current.localScreen === screen) await media.toggleScreen();
  }

  savePresentationWaiting(message: string, image: File | null, removeImage: boolean): Promise<boolean> {
    const { stage } = this.host.now();
    return this.host.save({ started: false, message, imagePath: removeImage ? null : stage.imagePath }, image);
  }

  endCall(): Promise<boolean> {
    this.host.media().leave();
    return this.stopStage();
  }
}
