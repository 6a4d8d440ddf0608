// Moves the persona window with the mascot's body: falls, bounces, walks,
// is dragged and thrown. Runs only while the window lends itself to it.
import { useEffect, useRef, type RefObject } from "react";
import type { Mover, TobbinWindowController } from "../window/tobbinWindow";
import {
  MASCOT_BODY,
  bodyFromWindow,
  bodyTransform,
  windowAroundBody,
  windowFromBody,
  type Geometry,
} from "./geometry";
import {
  RESTING_SQUASH,
  clampIntoBounds,
  isAtRest,
  isDrag,
  isSquashGesture,
  isWalkingOnFloor,
  kickOnLanding,
  spinDirection,
  squashTarget,
  stepBody,
  stepBodyOver,
  stepSquash,
  throwVelocity,
  type Body,
  type PointerSample,
  type Squash,
} from "./physics";

/**
 * A steady walk is stepped from a timer, not on every display frame: 12 steps
 * a second carry the window 2 px at a time at the walking speed, with no
 * animation frame asked for between them.
 */
export const WALK_STEP_MS = 1000 / 12;
/** The longest while one walking step covers, should its timer come late. */
const WALK_STEP_LIMIT_S = 0.25;

type Drag = {
  pointerId: number;
  press: { x: number; y: number; bodyY: number };
  grab: { x: number; y: number };
  samples: PointerSample[];
  dragging: boolean;
};

export type PhysicsEvents = {
  /** Spin the mascot (a fast sideways throw). */
  onSpin(direction: 1 | -1): void;
  /** The squash gesture: pulled straight down on the floor. */
  onSquash(): void;
  /** A press and release with no drag. */
  onClick(): void;
  /** Any press: walking pauses. */
  onInteraction(): void;
};

// The shell reports positions and sizes in logical pixels: the scale between
// body and window is 1 whatever the monitor's density.
function geometryFrom(frame: Mover["frame"], anchor: { left: number; top: number }): Geometry {
  return {
    scale: 1,
    origin: { x: frame.workArea.x, y: frame.workArea.y },
    anchor,
    bounds: {
      width: frame.workArea.width,
      height: frame.workArea.height,
      bodyWidth: MASCOT_BODY.width,
      bodyHeight: MASCOT_BODY.height,
    },
  };
}

const sameGeometry = (a: Geometry, b: Geometry) =>
  a.origin.x === b.origin.x &&
  a.origin.y === b.origin.y &&
  a.bounds.width === b.bounds.width &&
  a.bounds.height === b.bounds.height;

/**
 * The physics of the mascot element inside the persona window. The shell
 * speaks logical pixels, so body and window share one unit here.
 */
export function useMascotPhysics(
  controller: TobbinWindowController | null,
  element: RefObject<HTMLElement | null>,
  options: { enabled: boolean; walking: boolean },
  events: PhysicsEvents,
) {
  const walking = useRef(options.walking);
  walking.current = options.walking;
  const handlers = useRef(events);
  handlers.current = events;
  const drag = useRef<Drag | null>(null);
  const body = useRef<Body | null>(null);
  const geometry = useRef<Geometry | null>(null);
  // Restarts the frames of a body at rest (a press, a throw, a walk).
  const wake = useRef<() => void>(() => {});
  useEffect(() => {
    if (options.walking) wake.current();
  }, [options.walking]);

  useEffect(() => {
    if (!controller || !options.enabled) return;
    let stopped = false;
    let frame = 0;
    // Set while a steady walk waits for its next step.
    let walkStep: ReturnType<typeof setTimeout> | null = null;
    // True while the body rests: nothing runs until something wakes it or the shell says the work area changed.
    let resting = false;
    // Set when the shell said the window's frame may have changed: the next step reads it again.
    let frameStale = true;
    let unwatch: (() => void) | null = null;
    let squash: Squash = RESTING_SQUASH;
    let last = performance.now();
    let lastPlaced = "";
    const stop = () => {
      stopped = true;
      cancelAnimationFrame(frame);
      if (walkStep) clearTimeout(walkStep);
      unwatch?.();
      unwatch = null;
      wake.current = () => {};
      if (element.current) element.current.style.transform = "";
    };
    void (async () => {
      const mover = await controller.acquireMover();
      if (!mover || stopped) return;
      const anchor = { left: 2, top: 2 };
      geometry.current = geometryFrom(mover.frame, anchor);
      const placed = bodyFromWindow(mover.frame, geometry.current);
      body.current = clampIntoBounds(
        { ...placed, vx: 0, vy: 0, direction: 1, grounded: false },
        geometry.current.bounds,
      );

      /** Reads the window's frame again; true when the body was re-placed (another monitor, a new work area). */
      const reread = async (): Promise<boolean> => {
        frameStale = false;
        const frame = await mover.readFrame();
        if (!geometry.current || !body.current) return false;
        const next = geometryFrom(frame, geometry.current.anchor);
        if (sameGeometry(next, geometry.current)) return false;
        geometry.current = next;
        body.current = clampIntoBounds(
          { ...body.current, ...bodyFromWindow(frame, next), grounded: false },
          next.bounds,
        );
        return true;
      };

      const tick = async (now: number, stepped = false) => {
        if (stopped || !geometry.current || !body.current) return;
        const elapsed = (now - last) / 1000;
        last = now;
        const held = drag.current?.dragging ? drag.current : null;
        if (!held) {
          const step = stepped
            ? stepBodyOver(body.current, geometry.current.bounds, Math.min(WALK_STEP_LIMIT_S, elapsed), walking.current)
            : stepBody(body.current, geometry.current.bounds, elapsed, walking.current);
          body.current = step.body;
          squash = kickOnLanding(squash, step.landingSpeed);
        }
        const velocity = held ? throwVelocity(held.samples, Date.now()) : null;
        squash = stepSquash(
          squash,
          squashTarget(
            held
              ? { body: body.current, bounds: geometry.current.bounds, vx: velocity?.vx ?? 0, vy: velocity?.vy ?? 0 }
              : null,
          ),
          elapsed,
        );
        const grab = held ? held.grab : undefined;
        const layout = windowAroundBody(body.current, squash, grab);
        geometry.current = { ...geometry.current, anchor: layout.anchor };
        if (element.current) {
          element.current.style.left = `${layout.anchor.left}px`;
          element.current.style.top = `${layout.anchor.top}px`;
          element.current.style.transformOrigin = grab ? `${grab.x}px ${grab.y}px` : "50% 100%";
          element.current.style.transform = bodyTransform(squash);
        }
        const position = windowFromBody(body.current, geometry.current);
        const key = `${position.x},${position.y},${layout.size.width},${layout.size.height}`;
        if (key !== lastPlaced) {
          lastPlaced = key;
          if (!(await mover.move(position, layout.size))) return stop();
        }
        if (frameStale) await reread();
        if (stopped) return;
        // A body at rest needs no frames: it sleeps until something wakes it or a frame read re-places it.
        if (!drag.current && isAtRest(body.current, squash, walking.current)) {
          squash = RESTING_SQUASH;
          rest();
        } else if (!drag.current && isWalkingOnFloor(body.current, squash, walking.current)) stepWalk();
        else schedule();
      };
      const schedule = () => {
        frame = requestAnimationFrame((next) => void tick(next).catch(fail));
      };
      const stepWalk = () => {
        walkStep = setTimeout(() => {
          walkStep = null;
          void tick(performance.now(), true).catch(fail);
        }, WALK_STEP_MS);
      };
      // A still mascot asks the page for no frames and runs no timer at all.
      const rest = () => {
        resting = true;
      };
      const moveOn = () => {
        resting = false;
        last = performance.now();
        schedule();
      };
      // The shell's word that the work area may have changed: a resting body moves on if the read re-places it.
      const onFrameChange = () => {
        frameStale = true;
        if (!resting) return;
        reread()
          .then((replaced) => {
            if (!stopped && resting && replaced) moveOn();
          })
          .catch(fail);
      };
      // A press (or a throw, or a walk's start) moves on at once, on display frames.
      wake.current = () => {
        if (stopped) return;
        if (walkStep) {
          clearTimeout(walkStep);
          walkStep = null;
          schedule();
          return;
        }
        if (resting) moveOn();
      };
      const fail = (failure: unknown) => {
        console.error("Fisica di Tobbin:", failure);
        stop();
      };
      const stopWatching = await mover.watchFrame(onFrameChange);
      if (stopped) return stopWatching();
      unwatch = stopWatching;
      // read once more after the watch began, should the frame have changed in between
      frameStale = true;
      schedule();
    })().catch((failure) => console.error("Fisica di Tobbin:", failure));
    return stop;
  }, [controller, options.enabled, element]);

  const onPointerDown = (event: React.PointerEvent<HTMLElement>) => {
    if (event.button !== 0) return;
    wake.current();
    handlers.current.onInteraction();
    const target = event.currentTarget;
    const box = target.getBoundingClientRect();
    if (body.current) body.current = { ...body.current, vx: 0, vy: 0 };
    drag.current = {
      pointerId: event.pointerId,
      press: { x: event.screenX, y: event.screenY, bodyY: body.current?.y ?? 0 },
      grab: { x: event.clientX - box.left, y: event.clientY - box.top },
      samples: [{ x: event.screenX, y: event.screenY, t: Date.now() }],
      dragging: false,
    };
    target.setPointerCapture?.(event.pointerId);
  };

  const onPointerMove = (event: React.PointerEvent<HTMLElement>) => {
    const held = drag.current;
    if (!held || held.pointerId !== event.pointerId) return;
    const now = Date.now();
    held.samples = [
      ...held.samples.filter((sample) => now - sample.t <= 100),
      { x: event.screenX, y: event.screenY, t: now },
    ];
    const pointer = { x: event.screenX, y: event.screenY };
    if (!held.dragging && isDrag(held.press, pointer)) held.dragging = true;
    if (!held.dragging || !geometry.current || !body.current) return;
    if (isSquashGesture(held.press, pointer, geometry.current.bounds)) {
      drag.current = null;
      event.currentTarget.releasePointerCapture?.(event.pointerId);
      handlers.current.onSquash();
      return;
    }
    body.current = clampIntoBounds(
      {
        ...body.current,
        x: pointer.x - geometry.current.origin.x - held.grab.x,
        y: pointer.y - geometry.current.origin.y - held.grab.y,
        vx: 0,
        vy: 0,
        grounded: false,
      },
      geometry.current.bounds,
    );
  };

  const release = (event: React.PointerEvent<HTMLElement>, cancelled: boolean) => {
    const held = drag.current;
    if (!held || held.pointerId !== event.pointerId) return;
    drag.current = null;
    event.currentTarget.releasePointerCapture?.(event.pointerId);
    if (!held.dragging) {
      if (!cancelled) handlers.current.onClick();
      return;
    }
    const now = Date.now();
    const velocity = cancelled ? null : throwVelocity(held.samples, now);
    if (body.current) {
      body.current = {
        ...body.current,
        vx: velocity?.vx ?? 0,
        vy: velocity?.vy ?? 0,
        direction: velocity && velocity.vx < 0 ? -1 : velocity && velocity.vx > 0 ? 1 : body.current.direction,
        grounded: false,
      };
    }
    wake.current();
    const spin = cancelled ? null : spinDirection(held.samples, now);
    if (spin) handlers.current.onSpin(spin);
    handlers.current.onInteraction();
  };

  return {
    onPointerDown,
    onPointerMove,
    onPointerUp: (event: React.PointerEvent<HTMLElement>) => release(event, false),
    onPointerCancel: (event: React.PointerEvent<HTMLElement>) => release(event, true),
    isDragging: () => drag.current?.dragging ?? false,
  };
}
