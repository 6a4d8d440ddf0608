// The capture presets of calls and the quality each user chose for them on this device.
import { oneOfOrDefault, writePersistedSetting, type PersistedSetting } from "@/platform/store/persistedSetting";

export const CAMERA_QUALITY_OPTIONS = ["auto", "low", "high"] as const;
export type CameraQuality = (typeof CAMERA_QUALITY_OPTIONS)[number];

export const PRESENTATION_QUALITIES = ["720p", "1080p", "1440p", "4k"] as const;
export type PresentationQuality = (typeof PRESENTATION_QUALITIES)[number];
export const DEFAULT_PRESENTATION_QUALITY: PresentationQuality = "4k";

const CAMERA_PRESETS = {
  low: { width: 320, height: 240, frameRate: 12 },
  high: { width: 960, height: 540, frameRate: 24 },
};

const PRESENTATION_SIZES: Record<PresentationQuality, { width: number; height: number }> = {
  "720p": { width: 1280, height: 720 },
  "1080p": { width: 1920, height: 1080 },
  "1440p": { width: 2560, height: 1440 },
  "4k": { width: 3840, height: 2160 },
};

/** The camera capture of a quality; none means the data-saving one. */
export function cameraConstraints(quality: "low" | "high" = "low") {
  const preset = CAMERA_PRESETS[quality];
  return { width: { ideal: preset.width }, height: { ideal: preset.height }, frameRate: { ideal: preset.frameRate } };
}

/** The screen capture of a preset: at most its size, 15 frames a second. */
export function presentationConstraints(preset: PresentationQuality) {
  const { width, height } = PRESENTATION_SIZES[preset];
  return {
    width: { ideal: width, max: width },
    height: { ideal: height, max: height },
    frameRate: { ideal: 15, max: 15 },
  };
}

/** How a preset is shown to the user. */
export function presentationLabel(preset: PresentationQuality): string {
  return preset === "4k" ? "4K" : preset;
}

export const cameraQualitySetting: PersistedSetting<CameraQuality> = {
  key: "call-quality:camera",
  event: "plinthwick-call-quality",
  parse: oneOfOrDefault(CAMERA_QUALITY_OPTIONS, "auto"),
  serialize: (value) => value,
  structured: true,
};

export const presentationQualitySetting: PersistedSetting<PresentationQuality> = {
  key: "call-quality:screen",
  event: "plinthwick-call-quality",
  parse: oneOfOrDefault(PRESENTATION_QUALITIES, DEFAULT_PRESENTATION_QUALITY),
  serialize: (value) => value,
  structured: true,
};

/** Stores a choice for the user; a value outside the options is refused before anything is written. */
export async function saveCameraQuality(userId: string, value: string): Promise<void> {
  if (!(CAMERA_QUALITY_OPTIONS as readonly string[]).includes(value)) throw new RangeError("Invalid camera quality");
  await writePersistedSetting(cameraQualitySetting, value as CameraQuality, userId);
}

export async function savePresentationQuality(userId: string, value: string): Promise<void> {
  if (!(PRESENTATION_QUALITIES as readonly string[]).includes(value)) throw new RangeError("Invalid screen quality");
  await writePersistedSetting(presentationQualitySetting, value as PresentationQuality, userId);
}

const CAMERA_BITRATES = { low: 250_000, high: 1_200_000 };
const PRESENTATION_BITRATES: Record<PresentationQuality, number> = {
  "720p": 2_000_000,
  "1080p": 4_000_000,
  "1440p": 8_000_000,
  "4k": 16_000_000,
};

/** The video bitrate of a camera quality, in bit/s. */
export function cameraBitrate(quality: "low" | "high" = "low"): number {
  return CAMERA_BITRATES[quality];
}

/** The video bitrate of a screen preset, in bit/s. */
export function presentationBitrate(preset: PresentationQuality): number {
  return PRESENTATION_BITRATES[preset];
}
