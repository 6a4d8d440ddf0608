// The mascot drawn with three.js through react-three-fiber: a rounded body,
// bent arms, legs, a face, a backpack and a sprout, all built from
// primitives here (no model files). Loaded lazily, with the persona page.
import { Canvas, useFrame, useThree } from "@react-three/fiber";
import { useCallback, useEffect, useMemo, useRef } from "react";
import * as THREE from "three";
import { advanceBlink, clockStep, eyesClosedByBlink, firstBlink, nextFrameDelay } from "./frameSchedule";
import { armStep, createArmPoses } from "./armPoses";
import { buildMascotParts, disposeMascotParts } from "./mascotParts";
import { REACTION_SECONDS, rendererAction, type MascotState, type Reaction, type RendererAction } from "./reactions";

export type MascotCanvasProps = {
  state: MascotState;
  reaction: Reaction | null;
  /** Draws frames only while true (on screen and the page visible). */
  playing: boolean;
  /** Slower motion for people who ask for less of it. */
  calm: boolean;
  fill: number;
};

/** How far the right arm is raised for the moment (0 resting, 1 raised): waving swings it at 5.5 rad/s. */
function rightArmRaise(action: RendererAction, reaction: Reaction | null, t: number): number {
  if (action === "wave" || action === "attention" || reaction?.kind === "greet") {
    return 0.75 + 0.25 * Math.sin(t * 5.5);
  }
  if (action === "celebrate") return 1;
  return 0;
}

type CharacterProps = Omit<MascotCanvasProps, "playing" | "fill"> & {
  /** Asks for the next frame in so many milliseconds. */
  scheduleFrame: (delayMs: number) => void;
};

function Character({ state, reaction, calm, scheduleFrame }: CharacterProps) {
  const group = useRef<THREE.Group>(null);
  const eyes = useRef<THREE.Group>(null);
  // `askedMs`: the delay the last frame asked for, which the next one may make up on the scene clock.
  const clock = useRef({ t: 0, reactionStart: 0, reactionId: -1, askedMs: 0 });
  const blink = useRef(firstBlink(performance.now()));
  const parts = useMemo(buildMascotParts, []);
  const armPoses = useMemo(createArmPoses, []);
  const drawnArmStep = useRef(0);
  const action = rendererAction(state);

  useEffect(() => () => disposeMascotParts(parts), [parts]);
  useEffect(() => {
    parts.materials.cheek.opacity = state.busy ? 0.5 : 0.8;
  }, [parts, state.busy]);

  useFrame((_, delta) => {
    const c = clock.current;
    c.t += clockStep(delta, c.askedMs) * (calm ? 0.35 : 1);
    if (reaction && reaction.id !== c.reactionId) {
      c.reactionId = reaction.id;
      c.reactionStart = c.t;
    }
    const reactionAge = c.t - c.reactionStart;
    const running = reaction && reactionAge < REACTION_SECONDS[reaction.kind] ? reaction : null;
    const root = group.current;
    if (!root) return;

    // whole-body turn: facing while walking, a half turn for "turn", else the look
    let yaw = THREE.MathUtils.degToRad((state.look.rotateY / 16) * 48);
    let pitch = THREE.MathUtils.degToRad((state.look.rotateX / 9) * 18);
    if (state.action === "turn") yaw = Math.PI;
    if (action === "walk") {
      yaw = (state.facing === "right" ? 1 : -1) * (Math.PI / 2);
      pitch = 0;
    }
    if (running?.kind === "spin") {
      const progress = Math.min(1, reactionAge / 3);
      yaw += (1 - (1 - progress) ** 3) * Math.PI * 8;
    }
    root.rotation.set(-pitch, yaw, running?.kind === "dizzy" ? Math.sin(c.t * 9) * 0.12 : 0);

    // bobbing, hops and squashes
    let lift = 0;
    let squash = 1;
    if (action === "walk") lift = Math.abs(Math.sin(c.t * 5)) * 0.095;
    if (action === "attention" || running?.kind === "surprise") lift = Math.abs(Math.sin(c.t * 7)) * 0.2;
    if (action === "sleep") squash = 1 + Math.sin(c.t * 1.6) * 0.02;
    if (running?.kind === "poke") squash = 1 - 0.15 * Math.sin((reactionAge / REACTION_SECONDS.poke) * Math.PI);
    root.position.y = -0.3 + lift;
    root.scale.set(1 / Math.sqrt(squash), squash, 1 / Math.sqrt(squash));

    // the arm's vertices are copied in from its step's pose, only when the step changes
    const step = armStep(rightArmRaise(action, running, c.t));
    if (step !== drawnArmStep.current) {
      const pose = armPoses(step);
      for (const name of ["position", "normal"] as const) {
        const target = parts.geometries.rightArm.getAttribute(name) as THREE.BufferAttribute;
        target.copyArray(pose[name]);
        target.needsUpdate = true;
      }
      drawnArmStep.current = step;
    }

    // blinking (on the page's clock, so a still mascot sleeps between blinks), closed eyes asleep or dizzy,
    // bigger eyes while hovered
    const now = performance.now();
    blink.current = advanceBlink(blink.current, now);
    const closed = action === "sleep" || running?.kind === "dizzy" || eyesClosedByBlink(blink.current, now);
    if (eyes.current) {
      const grow = state.hovered ? 1.1 : 1;
      eyes.current.scale.set(grow, closed ? 0.12 : grow, grow);
    }
    c.askedMs = nextFrameDelay({ action, reaction: running?.kind ?? null }, blink.current, now);
    scheduleFrame(c.askedMs);
  });

  const { geometries, materials } = parts;
  return (
    <group ref={group}>
      <mesh geometry={geometries.body} material={materials.body} matrixAutoUpdate={false} />
      <mesh geometry={geometries.rightArm} material={materials.body} matrixAutoUpdate={false} />
      <group ref={eyes} position={[0, 0.75, 0.88]}>
        <mesh geometry={geometries.eyes} material={materials.ink} matrixAutoUpdate={false} />
      </group>
      <mesh geometry={geometries.cheeks} material={materials.cheek} matrixAutoUpdate={false} />
      <mesh geometry={geometries.mouth} material={materials.ink} matrixAutoUpdate={false} />
      <mesh geometry={geometries.backpack} material={materials.backpack} matrixAutoUpdate={false} />
      {action !== "relax" && action !== "sleep" && (
        <mesh position={[0, 1.5, 0]} geometry={geometries.sprout} material={materials.sprout} />
      )}
    </group>
  );
}

/**
 * Draws on demand: one frame for every change the page makes, then only the
 * frames the pose asks for, and none while not playing.
 */
function useFrameScheduler(playing: boolean, changeKey: string): (delayMs: number) => void {
  const invalidate = useThree((three) => three.invalidate);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const playingRef = useRef(playing);
  playingRef.current = playing;
  const cancel = useCallback(() => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
  }, []);
  useEffect(() => {
    if (playing) invalidate();
    else cancel();
  }, [playing, changeKey, invalidate, cancel]);
  useEffect(() => cancel, [cancel]);
  return useCallback(
    (delayMs: number) => {
      cancel();
      if (!playingRef.current) return;
      // The frame itself waits for the next display refresh, about 8 ms on average.
      timer.current = setTimeout(
        () => {
          timer.current = null;
          invalidate();
        },
        Math.max(0, delayMs - 8),
      );
    },
    [cancel, invalidate],
  );
}

/** Writes where the head's top is on the canvas, as fractions, for speech bubbles to point at. */
function HeadAnchor() {
  const gl = useThree((three) => three.gl);
  const camera = useThree((three) => three.camera);
  const head = useMemo(() => new THREE.Vector3(), []);
  useFrame(() => {
    head.set(0, 1.25, 0).project(camera);
    // written only when it moves: a changed attribute makes the page restyle the canvas
    const { dataset } = gl.domElement;
    const x = ((head.x + 1) / 2).toFixed(3);
    const y = ((1 - head.y) / 2).toFixed(3);
    if (dataset.mascotHeadX !== x) dataset.mascotHeadX = x;
    if (dataset.mascotHeadY !== y) dataset.mascotHeadY = y;
  });
  return null;
}

/** The scene under the canvas: the character, its lights and the head anchor, drawn on demand. */
function MascotScene({ state, reaction, playing, calm, fill }: MascotCanvasProps) {
  const scheduleFrame = useFrameScheduler(
    playing,
    `${JSON.stringify(state)}|${reaction?.kind}:${reaction?.id}|${fill}`,
  );
  return (
    <>
      <ambientLight intensity={1.5} />
      <directionalLight position={[-3, 6, 5]} intensity={3} color="#fff6e9" />
      <directionalLight position={[4, 3, -3]} intensity={1.8} />
      <group scale={fill}>
        <Character state={state} reaction={reaction} calm={calm} scheduleFrame={scheduleFrame} />
      </group>
      <HeadAnchor />
    </>
  );
}

export default function MascotCanvas(props: MascotCanvasProps) {
  return (
    <Canvas
      data-testid="desktop-mascot-canvas"
      className="desktop-mascot-canvas"
      frameloop="demand"
      dpr={[1, 1.5]}
      gl={{ alpha: true, antialias: true }}
      camera={{ position: [0, 2, 8], fov: 35 }}
      onCreated={({ camera }) => camera.lookAt(0, 0.2, 0)}
    >
      <MascotScene {...props} />
    </Canvas>
  );
}
