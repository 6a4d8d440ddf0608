// The persona's sounds, synthesised with the Web Audio API. Silenced ones
// never create an audio context.
import { readPersistedSetting, writePersistedSetting, type PersistedSetting } from "@/platform/store/persistedSetting";

export const tobbinSounds: PersistedSetting<boolean> = {
  key: "plinthwick:tobbin-sounds",
  event: "plinthwick:tobbin-sounds-changed",
  parse: (raw) => raw !== "off",
  serialize: (on) => (on ? "on" : "off"),
};

export const TONES = {
  open: [523.25, 659.25],
  send: [783.99],
  reply: [659.25, 783.99, 1046.5],
  poke: [880, 587.33],
  dizzy: [659.25, 622.25, 440, 466.16, 329.63],
  gameStar: [1046.5, 1318.5],
  gameCombo: [1046.5, 1318.5, 1568],
  gameEnd: [659.25, 783.99, 1046.5, 1318.5],
  symphonyDo: [523.25],
  symphonyRe: [587.33],
  symphonyMi: [659.25],
  symphonySol: [783.99],
  symphonyError: [311.13, 261.63],
  creativeAdd: [523.25, 783.99],
  creativeRemove: [392, 261.63],
  creativeSend: [783.99],
  creativeReply: [659.25, 880],
  plantWater: [880, 659.25, 523.25, 392],
  plantCare: [392, 523.25, 659.25],
} as const satisfies Record<string, readonly number[]>;

type Sweep = { from: number; to: number; seconds: number; gain: number };
const SWEEPS = {
  fall: { from: 620, to: 110, seconds: 0.55, gain: 0.025 },
  squash: { from: 620, to: 110, seconds: 0.42, gain: 0.025 },
  spin: { from: 480, to: 160, seconds: 1.2, gain: 0.008 },
} as const satisfies Record<string, Sweep>;

export type SoundName = keyof typeof TONES | keyof typeof SWEEPS;

const TONE_GAP = 0.09;
const TONE_LENGTH = 0.16;

/** Sounds that answer something the user did earlier: they never start the audio on their own. */
const needsUnlockedAudio = (name: SoundName) => name === "reply" || name.startsWith("creative");

export type SoundPlayer = {
  play(name: SoundName): void;
  /** Creates and resumes the audio inside a user gesture, so later sounds may play. */
  unlock(): void;
  close(): void;
};

export function createSoundPlayer(
  enabled: () => boolean,
  createContext: () => AudioContext = () => new AudioContext(),
): SoundPlayer {
  let context: AudioContext | null = null;
  let spin: { oscillator: OscillatorNode; gain: GainNode } | null = null;

  const ready = (): AudioContext => {
    context ??= createContext();
    if (context.state === "suspended") void context.resume().catch(() => undefined);
    return context;
  };

  const tone = (audio: AudioContext, frequency: number, at: number) => {
    const oscillator = audio.createOscillator();
    const gain = audio.createGain();
    oscillator.type = "sine";
    oscillator.frequency.setValueAtTime(frequency, at);
    gain.gain.setValueAtTime(0.0001, at);
    gain.gain.linearRampToValueAtTime(0.045, at + 0.012);
    gain.gain.exponentialRampToValueAtTime(0.001, at + TONE_LENGTH);
    oscillator.connect(gain).connect(audio.destination);
    oscillator.start(at);
    oscillator.stop(at + TONE_LENGTH);
  };

  const sweep = (audio: AudioContext, name: keyof typeof SWEEPS) => {
    const { from, to, seconds, gain: level } = SWEEPS[name];
    const now = audio.currentTime;
    if (name === "spin" && spin) {
      spin.gain.gain.setTargetAtTime(0, now, 0.01);
      spin.oscillator.stop(now + 0.03);
      spin = null;
    }
    const oscillator = audio.createOscillator();
    const gain = audio.createGain();
    oscillator.type = "sine";
    oscillator.frequency.setValueAtTime(from, now);
    oscillator.frequency.exponentialRampToValueAtTime(to, now + seconds);
    gain.gain.setValueAtTime(level, now);
    gain.gain.exponentialRampToValueAtTime(0.0001, now + seconds);
    oscillator.connect(gain).connect(audio.destination);
    oscillator.start(now);
    oscillator.stop(now + seconds);
    if (name === "spin") spin = { oscillator, gain };
  };

  return {
    play(name) {
      if (!enabled()) return;
      if (needsUnlockedAudio(name) && !context) return;
      try {
        const audio = ready();
        if (name in SWEEPS) return sweep(audio, name as keyof typeof SWEEPS);
        TONES[name as keyof typeof TONES].forEach((frequency, i) =>
          tone(audio, frequency, audio.currentTime + i * TONE_GAP),
        );
      } catch (failure) {
        console.warn("Suoni di Tobbin:", failure);
      }
    },
    unlock() {
      if (!enabled()) return;
      try {
        ready();
      } catch (failure) {
        console.warn("Suoni di Tobbin:", failure);
      }
    },
    close() {
      const closing = context;
      context = null;
      spin = null;
      if (closing) void closing.close().catch(() => undefined);
    },
  };
}

/** The page's one audio output for the persona. */
export const personaSounds = createSoundPlayer(() => readPersistedSetting(tobbinSounds));

export function playUiSound(name: SoundName): void {
  personaSounds.play(name);
}

/** Switches the sounds: off closes the audio, on greets with "open". */
export function setTobbinSounds(on: boolean): void {
  writePersistedSetting(tobbinSounds, on);
  if (on) personaSounds.play("open");
  else personaSounds.close();
}
