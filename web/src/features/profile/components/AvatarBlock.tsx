import { useState } from "react";
import { isUserUploadAvatar, presetUserAvatar, USER_AVATARS, type UserAvatarStyle } from "@/features/agents";
import { useAuth } from "@/features/auth";
import { AvatarPhotoField, uploadUserAvatar, UserAvatarImage } from "@/features/avatars";
import { toast } from "@/features/toasts";
import { useTranslate } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit/Button";
import { mergeClassNames } from "@/ui/mergeClassNames";

const STYLES: readonly UserAvatarStyle[] = ["nature", "atelier", "travel"];

function avatarLabelKey(avatar: string | null | undefined): string {
  if (!avatar) return "avatars.initials";
  if (isUserUploadAvatar(avatar)) return "avatars.uploaded";
  return presetUserAvatar(avatar)?.labelKey ?? "profile.avatar";
}

const failureText = (failure: unknown, fallback: string) =>
  failure instanceof Error && failure.message ? failure.message : fallback;

/** The user's face: an uploaded photo, one of the preset emoji, or the initials. */
export function AvatarBlock() {
  const t = useTranslate();
  const { profile, user, updateProfile } = useAuth();
  const [saving, setSaving] = useState(false);
  const [version, setVersion] = useState<number | undefined>(undefined);
  const avatar = profile?.avatar ?? null;
  const name = profile?.full_name || profile?.email || user?.email || "";

  const change = async (next: string | null) => {
    setSaving(true);
    try {
      await updateProfile({ avatar: next });
      toast.success(t("profile.avatarUpdated"));
    } catch (failure) {
      toast.error(failureText(failure, t("profile.avatarUpdateError")));
    } finally {
      setSaving(false);
    }
  };

  const upload = async (file: File) => {
    if (!user) return;
    setSaving(true);
    try {
      await updateProfile({ avatar: await uploadUserAvatar(user.id, file) });
      // the photo may be written over under the same name: load it afresh
      setVersion(Date.now());
      toast.success(t("profile.avatarUploaded"));
    } catch (failure) {
      toast.error(failureText(failure, t("profile.avatarUploadFailed")));
    } finally {
      setSaving(false);
    }
  };

  return (
    <section aria-labelledby="profile-avatar-title" className="flex flex-col gap-3">
      <div>
        <h4 id="profile-avatar-title" className="text-sm font-medium">
          {t("profile.avatar")}
        </h4>
        <p className="text-xs text-muted-foreground">{t("profile.avatarHint")}</p>
      </div>
      <div className="flex items-center gap-3">
        <UserAvatarImage avatar={avatar} name={name} version={version} className="size-16 text-3xl" />
        <p role="status" className="text-sm text-muted-foreground" data-testid="profile-avatar-status">
          {saving ? t("profile.savingAvatar") : t("profile.currentAvatar", { label: t(avatarLabelKey(avatar)) })}
        </p>
      </div>
      <AvatarPhotoField
        id="profile-avatar-photo"
        buttonLabel={t("profile.uploadPhoto")}
        disabled={saving}
        onPhoto={(file) => void upload(file)}
      />
      <div className="flex flex-col gap-2">
        <div>
          <Button type="button" variant="outline" size="sm" disabled={saving} onClick={() => void change(null)}>
            {t("profile.useInitials")}
          </Button>
        </div>
        {STYLES.map((style) => (
          <div
            key={style}
            className="flex flex-wrap items-center gap-1"
            role="group"
            aria-label={t(`avatars.style_${style}`)}
          >
            <span className="w-20 text-xs text-muted-foreground">{t(`avatars.style_${style}`)}</span>
            {USER_AVATARS.filter((preset) => preset.style === style).map((preset) => (
              <button
                key={preset.id}
                type="button"
                title={t(preset.labelKey)}
                aria-label={t(preset.labelKey)}
                aria-pressed={avatar === preset.id}
                disabled={saving}
                onClick={() => void change(preset.id)}
                className={mergeClassNames(
                  "flex size-9 items-center justify-center rounded-full border text-lg hover:bg-accent disabled:opacity-50",
                  avatar === preset.id && "border-primary ring-2 ring-primary",
                )}
              >
                {preset.emoji}
              </button>
            ))}
          </div>
        ))}
      </div>
    </section>
  );
}
