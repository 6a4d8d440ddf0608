// The persona window's modes (the mascot alone, its chat, or a game over the
// whole work area), carried out
// one at a time: only the newest waiting request runs, and the mascot's
// physics moves the window only while it stands settled in avatar mode.
import { requireShell } from "@/platform/shell/pageApi";
import {
  AVATAR_SIZE,
  CHAT_MIN_SIZE,
  avatarAboveChat,
  tobbinWindowPlacement,
  type Area,
  type Point,
  type Size,
} from "./placement";

/** The operations of the persona window on itself. */
export type WindowOps = {
  outerPosition(): Promise<Point>;
  innerSize(): Promise<Size>;
  /** Outer position, inner size, scale factor and work area in one read. */
  frame(): Promise<Point & Size & { scaleFactor: number; workArea: Area | null }>;
  /** Calls `listener` whenever the shell says the work area around the window may have changed; resolves with the unsubscribe. */
  onWorkAreaChange(listener: () => void): Promise<() => void>;
  /** The work area of the monitor the window is on, or null. */
  workArea(): Promise<Area | null>;
  setMinSize(size: Size): Promise<void>;
  setMaxSize(size: Size | null): Promise<void>;
  setSize(size: Size): Promise<void>;
  setPosition(position: Point): Promise<void>;
  show(): Promise<void>;
  hide(): Promise<void>;
  focus(): Promise<void>;
};

export type ModeRequest = { open: boolean; visible: boolean; game?: boolean };
type Mode = "avatar" | "chat" | "game";
export type Frame = Point & Size & { scaleFactor: number; workArea: Area };
export type Mover = {
  frame: Frame;
  readFrame(): Promise<Frame>;
  /** Calls `listener` when the frame may need reading again (another monitor, a new work area); resolves with the unsubscribe. */
  watchFrame(listener: () => void): Promise<() => void>;
  /** False once another mode was asked for: the physics must stop. */
  move(position: Point, size: Size): Promise<boolean>;
};

export const MONITOR_UNAVAILABLE = "Monitor di Tobbin non disponibile";

/**
 * The shell tells a listening page when its window's work area may have
 * changed (a monitor added, removed or resized, a panel's room, a scale
 * factor, the window over another monitor), so the frame is read only then.
 */
export const WORK_AREA_CHANGED_EVENT = "work-area-changed";

type Monitor = { workArea?: Area } | null;
type ShellFrame = Point & Size & { scaleFactor: number; monitor: Monitor };

/** The window operations through the desktop shell, on the calling window. */
export function shellWindowOps(): WindowOps {
  const call = async <T>(operation: string, args: Record<string, unknown> = {}) =>
    (await requireShell().shell(operation, args)) as T;
  return {
    outerPosition: () => call<Point>("window.outerPosition"),
    innerSize: () => call<Size>("window.innerSize"),
    frame: async () => {
      const { monitor, ...frame } = await call<ShellFrame>("window.frame");
      return { ...frame, workArea: monitor?.workArea ?? null };
    },
    workArea: async () => (await call<Monitor>("window.currentMonitor"))?.workArea ?? null,
    onWorkAreaChange: (listener) =>
      requireShell().listen(WORK_AREA_CHANGED_EVENT, ({ windowLabel }) => {
        // only the shell's own word, not a window's event of the same name
        if (windowLabel === "native") listener();
      }),
    setMinSize: (size) => call("window.setMinSize", size),
    setMaxSize: (size) => call("window.setMaxSize", size ?? { width: null, height: null }),
    setSize: (size) => call("window.setSize", size),
    setPosition: (position) => call("window.setPosition", position),
    show: () => call("window.show"),
    hide: () => call("window.hide"),
    focus: () => call("window.setFocus"),
  };
}

export class TobbinWindowController {
  private generation = 0;
  private settled = false;
  private shown = false;
  private mode: Mode | null = null;
  /** Where the mascot stood before a game, to stand there again after it. */
  private beforeGame: Point | null = null;
  private latest: ModeRequest | null = null;
  private worker: Promise<void> | null = null;
  /** Chat resizes and physics moves, one after another. */
  private queue: Promise<unknown> = Promise.resolve();
  private lastMoveSize: Size | null = null;

  constructor(
    private readonly ops: WindowOps,
    private readonly chatSize: () => Size,
    private readonly storeChatSize: (size: Size) => void,
  ) {}

  /** Asks for a mode; resolves once the window has been brought to the newest request. */
  request(request: ModeRequest): Promise<void> {
    this.generation += 1;
    this.settled = false;
    this.latest = request;
    this.worker ??= this.work().finally(() => {
      this.worker = null;
    });
    return this.worker;
  }

  private async work(): Promise<void> {
    await this.queue.catch(() => undefined);
    while (this.latest) {
      const request = this.latest;
      this.latest = null;
      try {
        await this.apply(request);
      } catch (failure) {
        console.error("Finestra di Tobbin:", failure);
      }
    }
  }

  private async apply(request: ModeRequest): Promise<void> {
    if (!request.visible) {
      await this.ops.hide();
      this.shown = false;
      return;
    }
    const mode: Mode = request.game ? "game" : request.open ? "chat" : "avatar";
    if (this.shown && this.mode === mode && mode !== "avatar") return;
    const [position, size, area] = await Promise.all([
      this.ops.outerPosition(),
      this.ops.innerSize(),
      this.ops.workArea(),
    ]);
    if (!area) throw new Error(MONITOR_UNAVAILABLE);
    let target: { position: Point; size: Size };
    const leavingGame = this.mode === "game" && mode !== "game" && this.beforeGame !== null;
    if (mode === "game") {
      if (this.mode !== "game") this.beforeGame ??= position;
      target = { position: { x: area.x, y: area.y }, size: { width: area.width, height: area.height } };
    } else if (mode === "chat") {
      target = tobbinWindowPlacement(position, size, this.chatSize(), area);
    } else if (leavingGame) {
      target = tobbinWindowPlacement(this.beforeGame!, AVATAR_SIZE, AVATAR_SIZE, area);
    } else if (this.mode === "chat" && this.shown) {
      target = { position: avatarAboveChat(position, size, area), size: AVATAR_SIZE };
    } else {
      target = tobbinWindowPlacement(position, size, AVATAR_SIZE, area);
    }
    await this.ops.setMaxSize(null);
    await this.ops.setMinSize(mode === "chat" ? CHAT_MIN_SIZE : AVATAR_SIZE);
    await this.ops.setSize(target.size);
    if (mode !== "chat") await this.ops.setMaxSize(target.size);
    await this.ops.setPosition(target.position);
    this.lastMoveSize = target.size;
    if (this.latest) return;
    await this.ops.show();
    if (mode !== "avatar") await this.ops.focus();
    if (leavingGame) this.beforeGame = null;
    this.shown = true;
    this.mode = mode;
    this.settled = mode === "avatar";
  }

  /** Resizes the open chat from its corner; false when another mode change came first. */
  resizeChat(size: Size): Promise<boolean> {
    const generation = this.generation;
    const run = async () => {
      await this.worker;
      if (generation !== this.generation || this.mode !== "chat") return false;
      const next = {
        width: Math.max(CHAT_MIN_SIZE.width, Math.round(size.width)),
        height: Math.max(CHAT_MIN_SIZE.height, Math.round(size.height)),
      };
      const position = await this.ops.outerPosition();
      await this.ops.setSize(next);
      await this.ops.setPosition(position);
      this.storeChatSize(next);
      return true;
    };
    const result = this.queue.then(run, run);
    this.queue = result.catch(() => undefined);
    return result;
  }

  private async readFrame(): Promise<Frame> {
    const { workArea, ...frame } = await this.ops.frame();
    if (!workArea) throw new Error(MONITOR_UNAVAILABLE);
    return { ...frame, workArea };
  }

  /** The window for the mascot's physics, when it stands settled in avatar mode; else null. */
  async acquireMover(): Promise<Mover | null> {
    await new Promise((resolve) => setTimeout(resolve, 0));
    await this.worker;
    await this.queue;
    if (!this.settled) return null;
    const generation = this.generation;
    const frame = await this.readFrame();
    return {
      frame,
      readFrame: () => this.readFrame(),
      watchFrame: (listener) => this.ops.onWorkAreaChange(listener),
      move: (position, size) => {
        const run = async () => {
          if (generation !== this.generation || !this.settled) return false;
          const last = this.lastMoveSize;
          if (!last || last.width !== size.width || last.height !== size.height) {
            await this.ops.setMaxSize(null);
            await this.ops.setSize(size);
            await this.ops.setMaxSize(size);
            this.lastMoveSize = size;
          }
          await this.ops.setPosition(position);
          return generation === this.generation;
        };
        const result = this.queue.then(run, run);
        this.queue = result.catch(() => undefined);
        return result;
      },
    };
  }
}
