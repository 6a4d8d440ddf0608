import { describe, expect, it, vi } from "vitest";
import { createSoundPlayer } from "./sounds";

/** Records the tones an audio context was asked to play. */
function recordingContext() {
  const tones: { frequency: number; start: number }[] = [];
  const param = () => ({
    setValueAtTime: vi.fn(),
    linearRampToValueAtTime: vi.fn(),
    exponentialRampToValueAtTime: vi.fn(),
    setTargetAtTime: vi.fn(),
  });
  const context = {
    state: "running",
    currentTime: 1,
    destination: {},
    resume: vi.fn(() => Promise.resolve()),
    close: vi.fn(() => Promise.resolve()),
    createGain: () => ({ gain: param(), connect: (next: unknown) => next }),
    createOscillator: () => {
      const frequency = param();
      const tone = { frequency: 0, start: 0 };
      frequency.setValueAtTime.mockImplementation((value: number) => (tone.frequency ||= value));
      return {
        type: "",
        frequency,
        connect: (next: unknown) => next,
        start: (at: number) => tones.push({ ...tone, start: at }),
        stop: vi.fn(),
      };
    },
  };
  return { context: context as unknown as AudioContext, tones };
}

describe("persona sounds", () => {
  it("with the sounds off no audio context is ever made", () => {
    const create = vi.fn(() => recordingContext().context);
    const player = createSoundPlayer(() => false, create);
    player.unlock();
    player.play("open");
    player.play("squash");
    expect(create).not.toHaveBeenCalled();
  });

  it("plays a sound's tones 0.09 s apart", () => {
    const { context, tones } = recordingContext();
    const player = createSoundPlayer(
      () => true,
      () => context,
    );
    player.play("reply"); // an answer never starts the audio by itself
    expect(tones).toEqual([]);
    player.play("open");
    player.play("reply");
    expect(tones.map((tone) => tone.frequency)).toEqual([523.25, 659.25, 659.25, 783.99, 1046.5]);
    expect(tones.slice(2).map((tone) => Number((tone.start - 1).toFixed(2)))).toEqual([0, 0.09, 0.18]);
  });

  it("closes its context when closed and makes a new one when played again", () => {
    const made: AudioContext[] = [];
    const player = createSoundPlayer(
      () => true,
      () => {
        const { context } = recordingContext();
        made.push(context);
        return context;
      },
    );
    player.play("poke");
    player.close();
    expect(made[0].close).toHaveBeenCalled();
    player.play("fall");
    expect(made).toHaveLength(2);
  });
});
