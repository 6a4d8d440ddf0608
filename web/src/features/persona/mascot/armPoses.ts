// The right arm's tube between its resting and its raised pose, built once
// for each of a fixed number of steps and reused: a wave swings through the
// same poses over and over, so its frames copy vertices instead of building
// a curve and a tube each time.
import type * as THREE from "three";
import { armGeometry, RAISED_ARM, REST_ARM, type ArmPose } from "./mascotParts";

/**
 * Steps from resting (0) to raised (1). One step moves the hand by 1.65/128
 * scene units, about 0.4 px on the persona's canvas: finer than a pixel.
 */
export const ARM_STEPS = 128;

export type ArmVertices = { position: Float32Array; normal: Float32Array };

function blend(from: ArmPose, to: ArmPose, amount: number): ArmPose {
  return from.map(
    (point, i) => point.map((value, axis) => value + (to[i][axis] - value) * amount) as [number, number, number],
  );
}

/** The step of an arm raised by `amount` (0 resting, 1 raised). */
export function armStep(amount: number): number {
  return Math.round(Math.min(1, Math.max(0, amount)) * ARM_STEPS);
}

/** The right arm's vertices at each step, built the first time a step is asked for. */
export function createArmPoses(): (step: number) => ArmVertices {
  const poses = new Map<number, ArmVertices>();
  return (step) => {
    let pose = poses.get(step);
    if (!pose) {
      const geometry = armGeometry(blend(REST_ARM, RAISED_ARM, step / ARM_STEPS), 1);
      const array = (name: string) => Float32Array.from((geometry.getAttribute(name) as THREE.BufferAttribute).array);
      pose = { position: array("position"), normal: array("normal") };
      geometry.dispose();
      poses.set(step, pose);
    }
    return pose;
  };
}
