/** How many corrections a quality review may ask for; null means no review. */
export type QualityReviewSetting = null | { maxCorrections: 0 | 1 | 2 };

export const QUALITY_REVIEW_ERROR = "Invalid agent quality review correction limit";

/** The stored column value (0, 1, 2 or null) as a setting; anything else is refused. */
export function qualityReviewSetting(value: unknown): QualityReviewSetting {
  if (value === null || value === undefined) return null;
  if (value === 0 || value === 1 || value === 2) return { maxCorrections: value };
  throw new Error(QUALITY_REVIEW_ERROR);
}

export function qualityReviewColumn(setting: QualityReviewSetting): 0 | 1 | 2 | null {
  if (setting === null) return null;
  return qualityReviewSetting(setting.maxCorrections)?.maxCorrections ?? null;
}
