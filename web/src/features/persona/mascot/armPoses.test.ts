import * as THREE from "three";
import { describe, expect, it } from "vitest";
import { ARM_STEPS, armStep, createArmPoses } from "./armPoses";
import { armGeometry, RAISED_ARM, REST_ARM } from "./mascotParts";

describe("the right arm's poses", () => {
  it.each([
    [-0.2, 0],
    [0, 0],
    [0.5, ARM_STEPS / 2],
    [0.7531, Math.round(0.7531 * ARM_STEPS)],
    [1, ARM_STEPS],
    [1.3, ARM_STEPS],
  ])("a raise of %s is step %s", (amount, step) => {
    expect(armStep(amount)).toBe(step);
  });

  it("builds each step once, with the vertices of the tube at that blend", () => {
    const poses = createArmPoses();
    for (const [step, expected] of [
      [0, armGeometry(REST_ARM, 1)],
      [ARM_STEPS, armGeometry(RAISED_ARM, 1)],
    ] as const) {
      const pose = poses(step);
      expect(poses(step)).toBe(pose);
      for (const name of ["position", "normal"] as const) {
        const want = (expected.getAttribute(name) as THREE.BufferAttribute).array;
        expect(pose[name]).toHaveLength(want.length);
        pose[name].forEach((value, i) => expect(value).toBeCloseTo(want[i], 5));
      }
    }
  });

  it("moves the hand steadily between the two poses", () => {
    const poses = createArmPoses();
    // the tube's last ring, around the hand
    const handY = (step: number) => {
      const { position } = poses(step);
      return position[position.length - 2];
    };
    const ys = [0, ARM_STEPS / 4, ARM_STEPS / 2, (3 * ARM_STEPS) / 4, ARM_STEPS].map(handY);
    for (let i = 1; i < ys.length; i++) expect(ys[i]).toBeGreaterThan(ys[i - 1]);
  });
});
