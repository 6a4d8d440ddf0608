import { AGENT_AVATARS, builtInAgentAvatar, isValidAgentAvatar, type AgentAvatarStyle } from "@/features/agents";
import { AgentAvatarImage, AvatarPhotoField } from "@/features/avatars";
import { useTranslate } from "@/platform/i18n/locale";
import { mergeClassNames } from "@/ui/mergeClassNames";

const STYLES: readonly AgentAvatarStyle[] = ["pixar", "cartoon", "scifi"];

function avatarLabelKey(avatar: string): string {
  if (!isValidAgentAvatar(avatar)) return "agentAvatars.spark";
  return builtInAgentAvatar(avatar)?.labelKey ?? "avatars.uploaded";
}

/** The agent's face: a photo to upload on save (previewed here), or one of the built-in avatars. */
export function AgentAvatarPicker({
  avatar,
  photoPreview,
  onAvatar,
  onPhoto,
}: {
  avatar: string;
  /** The object URL of the chosen photo, until the agent is saved. */
  photoPreview: string | null;
  onAvatar(id: string): void;
  onPhoto(file: File): void;
}) {
  const t = useTranslate();
  const label = photoPreview ? t("avatars.uploaded") : t(avatarLabelKey(avatar));
  return (
    <div className="flex flex-col gap-3">
      <div className="flex items-center gap-3">
        {photoPreview ? (
          <img src={photoPreview} alt={label} className="size-14 rounded-full object-cover" />
        ) : (
          <AgentAvatarImage avatar={avatar} name={label} className="size-14 text-3xl" />
        )}
        <span className="text-sm text-muted-foreground" data-testid="agent-avatar-label">
          {label}
        </span>
      </div>
      <AvatarPhotoField id="agent-avatar-photo" buttonLabel={t("users.agentPhoto")} onPhoto={onPhoto} />
      <div role="radiogroup" aria-label={t("users.agentAvatarAria")} className="flex flex-col gap-2">
        {STYLES.map((style) => (
          <div key={style} className="flex flex-wrap items-center gap-1">
            <span className="w-16 text-xs text-muted-foreground">{t(`avatars.style_${style}`)}</span>
            {AGENT_AVATARS.filter((entry) => entry.style === style).map((entry) => {
              const checked = !photoPreview && avatar === entry.id;
              return (
                <button
                  key={entry.id}
                  type="button"
                  role="radio"
                  aria-checked={checked}
                  aria-label={t(entry.labelKey)}
                  title={t(entry.labelKey)}
                  onClick={() => onAvatar(entry.id)}
                  className={mergeClassNames(
                    "flex size-9 items-center justify-center rounded-full text-lg",
                    checked && "ring-2 ring-primary ring-offset-1",
                  )}
                  style={{ backgroundColor: entry.color }}
                >
                  {entry.emoji}
                </button>
              );
            })}
          </div>
        ))}
      </div>
    </div>
  );
}
