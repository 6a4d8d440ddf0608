// The ring of an incoming call, synthesised here with the Web Audio API (two
// sine beeps, our own sound: no recording is shipped or fetched).

const REPEAT_MS = 1_600;
const BEEPS = [
  { frequency: 880, at: 0 },
  { frequency: 660, at: 0.18 },
];

export interface RingTone {
  start(): Promise<void>;
  stop(): void;
  /** Resumes the audio context inside a user gesture, so a later ring may sound. */
  unlock(): Promise<boolean>;
}

export function createRingTone(makeContext: () => AudioContext | null = defaultContext): RingTone {
  let context: AudioContext | null = null;
  let ringing = false;
  let unlocked = false;
  let repeat: ReturnType<typeof setInterval> | null = null;
  const sounding = new Set<OscillatorNode>();

  const audio = () => (context ??= makeContext());

  const beep = (ctx: AudioContext, frequency: number, offset: number) => {
    const start = ctx.currentTime + offset;
    const oscillator = ctx.createOscillator();
    const gain = ctx.createGain();
    oscillator.type = "sine";
    oscillator.frequency.value = frequency;
    gain.gain.setValueAtTime(0.0001, start);
    gain.gain.exponentialRampToValueAtTime(0.07, start + 0.02);
    gain.gain.exponentialRampToValueAtTime(0.0001, start + 0.16);
    oscillator.connect(gain).connect(ctx.destination);
    oscillator.onended = () => {
      sounding.delete(oscillator);
      oscillator.disconnect();
      gain.disconnect();
    };
    sounding.add(oscillator);
    oscillator.start(start);
    oscillator.stop(start + 0.18);
  };

  const play = (ctx: AudioContext) => {
    for (const { frequency, at } of BEEPS) beep(ctx, frequency, at);
  };

  return {
    async start() {
      const ctx = audio();
      if (!ctx || ringing) return;
      ringing = true;
      try {
        await ctx.resume();
      } catch {
        ringing = false;
        return;
      }
      if (!ringing) return;
      play(ctx);
      repeat = setInterval(() => play(ctx), REPEAT_MS);
    },
    stop() {
      ringing = false;
      if (repeat) clearInterval(repeat);
      repeat = null;
      for (const oscillator of sounding) {
        try {
          oscillator.stop();
        } catch {
          // Already stopped.
        }
        oscillator.disconnect();
      }
      sounding.clear();
      void context?.suspend().catch(() => undefined);
    },
    async unlock() {
      const ctx = audio();
      if (!ctx || unlocked) return unlocked;
      try {
        await ctx.resume();
        unlocked = true;
        if (!ringing) await ctx.suspend();
      } catch {
        // Tried again at the next gesture.
      }
      return unlocked;
    },
  };
}

function defaultContext(): AudioContext | null {
  return typeof AudioContext === "function" ? new AudioContext() : null;
}
