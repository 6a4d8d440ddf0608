// The mascot drawn with three.js through react-three-fiber: a rounded body,
// bent arms, legs, a face, a backpack and a sprout, all built from
// primitives here (no model files). Loaded lazily, with the persona page.
import { Canvas, useFrame, useThree } from "@react-three/fiber";
import { useCallback, useEffect, useMemo, useRef } from "react";
import * as THREE from "three";
import { advanceBlink, clockStep, eyesClosedByBlink, firstBlink, nextFrameDelay } from "./frameSchedule";
import { REACTION_SECONDS, rendererAction, type MascotState, type Reaction, type RendererAction } from "./reactions";

const BODY_COLOUR = "#fff2df";
const CHEEK_COLOUR = "#ff9e60";
const INK = "#3b302a";
const BACKPACK_COLOUR = "#d9825b";
const SPROUT_COLOUR = "#7fb069";

export type MascotCanvasProps = {
  state: MascotState;
  reaction: Reaction | null;
  /** Draws frames only while true (on screen and the page visible). */
  playing: boolean;
  /** Slower motion for people who ask for less of it. */
  calm: boolean;
  fill: number;
};

function bodyGeometry(): THREE.LatheGeometry {
  // a two-segment profile: a round bottom swelling into the head
  const curve = new THREE.CubicBezierCurve(
    new THREE.Vector2(0, -0.9),
    new THREE.Vector2(1.25, -0.95),
    new THREE.Vector2(1.05, 0.7),
    new THREE.Vector2(0.85, 1.0),
  );
  const top = new THREE.QuadraticBezierCurve(
    new THREE.Vector2(0.85, 1.0),
    new THREE.Vector2(0.55, 1.45),
    new THREE.Vector2(0, 1.5),
  );
  return new THREE.LatheGeometry([...curve.getPoints(16), ...top.getPoints(10).slice(1)], 40);
}

type ArmPose = [number, number, number][];
const REST_ARM: ArmPose = [
  [0.8, 0.2, 0],
  [1.05, 0.05, 0.05],
  [1.15, -0.2, 0.1],
  [1.1, -0.45, 0.15],
];
const RAISED_ARM: ArmPose = [
  [0.8, 0.3, 0],
  [1.1, 0.55, 0.05],
  [1.25, 0.9, 0.1],
  [1.2, 1.2, 0.15],
];

function armGeometry(pose: ArmPose, side: 1 | -1): THREE.TubeGeometry {
  const curve = new THREE.CatmullRomCurve3(pose.map(([x, y, z]) => new THREE.Vector3(x * side, y, z)));
  return new THREE.TubeGeometry(curve, 12, 0.13, 8, false);
}

function blend(from: ArmPose, to: ArmPose, amount: number): ArmPose {
  return from.map(
    (point, i) => point.map((value, axis) => value + (to[i][axis] - value) * amount) as [number, number, number],
  );
}

/** The right arm's pose for the moment: waving swings it at 5.5 rad/s. */
function rightArmPose(action: RendererAction, reaction: Reaction | null, t: number): ArmPose {
  if (action === "wave" || action === "attention" || reaction?.kind === "greet") {
    return blend(REST_ARM, RAISED_ARM, 0.75 + 0.25 * Math.sin(t * 5.5));
  }
  if (action === "celebrate") return RAISED_ARM;
  return REST_ARM;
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
  const body = useMemo(bodyGeometry, []);
  const leftArm = useMemo(() => armGeometry(REST_ARM, -1), []);
  const rightArmGeometry = useMemo(() => armGeometry(REST_ARM, 1), []);
  const restingArm = useRef(true);
  const action = rendererAction(state);

  useEffect(() => () => body.dispose(), [body]);
  useEffect(() => () => leftArm.dispose(), [leftArm]);
  useEffect(() => () => rightArmGeometry.dispose(), [rightArmGeometry]);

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

    // the arm's vertices are rewritten in place; a resting arm is left alone
    const pose = rightArmPose(action, running, c.t);
    if (pose !== REST_ARM || !restingArm.current) {
      const next = armGeometry(pose, 1);
      for (const name of ["position", "normal"] as const) {
        const target = rightArmGeometry.getAttribute(name) as THREE.BufferAttribute;
        target.copyArray(next.getAttribute(name).array);
        target.needsUpdate = true;
      }
      next.dispose();
      restingArm.current = pose === REST_ARM;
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

  return (
    <group ref={group}>
      <mesh geometry={body}>
        <meshStandardMaterial color={BODY_COLOUR} roughness={0.7} />
      </mesh>
      <mesh geometry={rightArmGeometry}>
        <meshStandardMaterial color={BODY_COLOUR} roughness={0.7} />
      </mesh>
      <mesh geometry={leftArm}>
        <meshStandardMaterial color={BODY_COLOUR} roughness={0.7} />
      </mesh>
      {[-0.4, 0.4].map((x) => (
        <mesh key={x} position={[x, -1.05, 0]}>
          <capsuleGeometry args={[0.18, 0.25, 6, 12]} />
          <meshStandardMaterial color={BODY_COLOUR} roughness={0.7} />
        </mesh>
      ))}
      <group ref={eyes} position={[0, 0.75, 0.88]}>
        {[-0.3, 0.3].map((x) => (
          <mesh key={x} position={[x, 0, 0]}>
            <sphereGeometry args={[0.09, 16, 16]} />
            <meshStandardMaterial color={INK} />
          </mesh>
        ))}
      </group>
      {[-0.52, 0.52].map((x) => (
        <mesh key={x} position={[x, 0.5, 0.78]} scale={[1, 0.6, 0.4]}>
          <sphereGeometry args={[0.12, 12, 12]} />
          <meshStandardMaterial color={CHEEK_COLOUR} transparent opacity={state.busy ? 0.5 : 0.8} />
        </mesh>
      ))}
      <mesh position={[0, 0.5, 0.93]} rotation={[0, 0, Math.PI]}>
        <torusGeometry args={[0.1, 0.025, 8, 16, Math.PI]} />
        <meshStandardMaterial color={INK} />
      </mesh>
      <mesh position={[0, 0.05, -0.95]}>
        <boxGeometry args={[1.1, 1.1, 0.45]} />
        <meshStandardMaterial color={BACKPACK_COLOUR} roughness={0.8} />
      </mesh>
      {action !== "relax" && action !== "sleep" && (
        <group position={[0, 1.5, 0]}>
          <mesh position={[0, 0.12, 0]}>
            <cylinderGeometry args={[0.025, 0.03, 0.25, 6]} />
            <meshStandardMaterial color={SPROUT_COLOUR} />
          </mesh>
          <mesh position={[0.1, 0.25, 0]} scale={[1, 0.45, 0.6]}>
            <sphereGeometry args={[0.12, 10, 10]} />
            <meshStandardMaterial color={SPROUT_COLOUR} />
          </mesh>
        </group>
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
    gl.domElement.dataset.mascotHeadX = ((head.x + 1) / 2).toFixed(3);
    gl.domElement.dataset.mascotHeadY = ((1 - head.y) / 2).toFixed(3);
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
