import { compileCapabilityProfile, type CapabilityProfile, type QualityReviewSetting } from "@/features/agents";
import { useTranslate } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit/Button";
import { OptionSelect } from "@/ui/kit/OptionSelect";
import {
  applyPreset,
  BALANCED_PROFILE,
  CAPABILITY_GROUPS,
  CAPABILITY_PRESETS,
  supportsFastMode,
} from "../model/capabilityPresets";
import { CapabilitySlider } from "./CapabilitySlider";

type OptionalScore = "fast_mode" | "token_efficiency";

function without(profile: CapabilityProfile, key: OptionalScore): CapabilityProfile {
  const next = { ...profile };
  delete next[key];
  return next;
}

/** The behaviour profile with its presets and sliders, and the quality review, as the agent is saved with them. */
export function CapabilitySection({
  profile,
  onProfile,
  qualityReview,
  onQualityReview,
  provider,
  model,
}: {
  profile: CapabilityProfile | null;
  onProfile(profile: CapabilityProfile | null): void;
  qualityReview: QualityReviewSetting;
  onQualityReview(setting: QualityReviewSetting): void;
  provider: string;
  model: string;
}) {
  const t = useTranslate();
  const set = (key: keyof CapabilityProfile, value: number) =>
    profile && onProfile({ ...profile, [key]: value } as CapabilityProfile);

  return (
    <section aria-labelledby="capabilities-title" className="flex flex-col gap-3 rounded-lg border p-3">
      <div>
        <h4 id="capabilities-title" className="text-sm font-semibold">
          {t("capabilities.title")}
        </h4>
        <p className="text-xs text-muted-foreground">{t("capabilities.savedWithAgent")}</p>
      </div>
      <OptionSelect
        aria-label={t("capabilities.preset")}
        placeholder={t("capabilities.preset")}
        value=""
        onValueChange={(name) => onProfile(applyPreset(profile, name))}
        options={CAPABILITY_PRESETS.map((preset) => ({ value: preset.name, label: preset.name }))}
      />
      {profile ? (
        <ProfileSliders profile={profile} set={set} onProfile={onProfile} provider={provider} model={model} />
      ) : (
        <p className="text-sm text-muted-foreground">{t("capabilities.inactive")}</p>
      )}
      <QualityReviewField value={qualityReview} onChange={onQualityReview} />
    </section>
  );
}

function ProfileSliders({
  profile,
  set,
  onProfile,
  provider,
  model,
}: {
  profile: CapabilityProfile;
  set(key: keyof CapabilityProfile, value: number): void;
  onProfile(profile: CapabilityProfile | null): void;
  provider: string;
  model: string;
}) {
  const t = useTranslate();
  const compiled = compileCapabilityProfile(profile);
  return (
    <>
      {CAPABILITY_GROUPS.map((group) => (
        <fieldset key={group.titleKey} className="flex flex-col gap-2">
          <legend className="text-xs font-semibold uppercase text-muted-foreground">{t(group.titleKey)}</legend>
          {group.parameters.map((parameter) => (
            <CapabilitySlider
              key={parameter}
              parameter={parameter}
              value={profile[parameter]}
              onChange={(value) => set(parameter, value)}
            />
          ))}
        </fieldset>
      ))}
      {supportsFastMode(provider.trim(), model.trim()) ? (
        <OptionalScoreField
          present={profile.fast_mode !== undefined}
          inactiveKey="capabilities.speedInherited"
          configureKey="capabilities.configureSpeed"
          clearKey="capabilities.clearSpeed"
          onConfigure={() => set("fast_mode", 0)}
          onClear={() => onProfile(without(profile, "fast_mode"))}
        >
          <CapabilitySlider
            parameter="fast_mode"
            max={1}
            value={profile.fast_mode ?? 0}
            onChange={(value) => set("fast_mode", value)}
          />
        </OptionalScoreField>
      ) : null}
      <OptionalScoreField
        present={profile.token_efficiency !== undefined}
        inactiveKey="capabilities.efficiencyInactive"
        configureKey="capabilities.configureEfficiency"
        clearKey="capabilities.clearEfficiency"
        onConfigure={() => set("token_efficiency", 50)}
        onClear={() => onProfile(without(profile, "token_efficiency"))}
      >
        <CapabilitySlider
          parameter="token_efficiency"
          value={profile.token_efficiency ?? 50}
          onChange={(value) => set("token_efficiency", value)}
        />
      </OptionalScoreField>
      <div className="rounded-md bg-muted p-2 text-xs" data-testid="capabilities-preview">
        <p className="font-semibold">{t("capabilities.preview")}</p>
        {compiled.requireConfirmation ? <p>{t("capabilities.confirm")}</p> : null}
        <p>{t("capabilities.qualitySeparate")}</p>
      </div>
      <div className="flex gap-2">
        <Button type="button" variant="outline" size="sm" onClick={() => onProfile(BALANCED_PROFILE)}>
          {t("capabilities.reset")}
        </Button>
        <Button type="button" variant="ghost" size="sm" onClick={() => onProfile(null)}>
          {t("capabilities.remove")}
        </Button>
      </div>
    </>
  );
}

function OptionalScoreField({
  present,
  inactiveKey,
  configureKey,
  clearKey,
  onConfigure,
  onClear,
  children,
}: {
  present: boolean;
  inactiveKey: string;
  configureKey: string;
  clearKey: string;
  onConfigure(): void;
  onClear(): void;
  children: React.ReactNode;
}) {
  const t = useTranslate();
  return present ? (
    <div className="flex flex-col gap-1">
      {children}
      <div>
        <Button type="button" variant="ghost" size="sm" onClick={onClear}>
          {t(clearKey)}
        </Button>
      </div>
    </div>
  ) : (
    <div className="flex flex-wrap items-center justify-between gap-2 text-sm">
      <span className="text-muted-foreground">{t(inactiveKey)}</span>
      <Button type="button" variant="outline" size="sm" onClick={onConfigure}>
        {t(configureKey)}
      </Button>
    </div>
  );
}

const CORRECTION_CHOICES = [
  { value: 0, key: "agentQuality.reviewOnly" },
  { value: 1, key: "agentQuality.oneCorrection" },
  { value: 2, key: "agentQuality.twoCorrections" },
] as const;

function QualityReviewField({
  value,
  onChange,
}: {
  value: QualityReviewSetting;
  onChange(setting: QualityReviewSetting): void;
}) {
  const t = useTranslate();
  return (
    <div className="flex flex-col gap-2 border-t pt-3">
      <label className="flex items-center gap-2 text-sm font-medium">
        <input
          type="checkbox"
          checked={value !== null}
          onChange={(event) => onChange(event.target.checked ? { maxCorrections: 1 } : null)}
        />
        {t("agentQuality.enable")}
      </label>
      <p className="text-xs text-muted-foreground">{t("agentQuality.hint")}</p>
      {value ? (
        <fieldset className="flex flex-wrap gap-3 text-sm">
          <legend className="mb-1 text-xs text-muted-foreground">{t("agentQuality.maxCorrections")}</legend>
          {CORRECTION_CHOICES.map((choice) => (
            <label key={choice.value} className="flex items-center gap-1">
              <input
                type="radio"
                name="quality-review-corrections"
                checked={value.maxCorrections === choice.value}
                onChange={() => onChange({ maxCorrections: choice.value })}
              />
              {t(choice.key)}
            </label>
          ))}
        </fieldset>
      ) : null}
    </div>
  );
}
