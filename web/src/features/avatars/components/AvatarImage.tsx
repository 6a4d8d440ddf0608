import {
  builtInAgentAvatar,
  DEFAULT_AGENT_AVATAR,
  isUserUploadAvatar,
  isValidAgentAvatar,
  presetUserAvatar,
} from "@/features/agents";
import { InitialsAvatar } from "@/ui/InitialsAvatar";
import { mergeClassNames } from "@/ui/mergeClassNames";
import { AGENT_AVATAR_BUCKET, avatarPhotoUrl, USER_AVATAR_BUCKET } from "../api/avatarStorage";

const ROUND = "inline-flex size-10 shrink-0 items-center justify-center overflow-hidden rounded-full";

interface AvatarImageProps {
  avatar: string | null | undefined;
  /** Used for the image's text and for initials. */
  name: string;
  className?: string;
  /** Changes when a photo was written over under the same name, so the page loads it again. */
  version?: number;
}

function Photo({ url, name, className, version }: { url: string; name: string; className?: string; version?: number }) {
  const src = version ? `${url}?v=${version}` : url;
  return <img src={src} alt={name} className={mergeClassNames(ROUND, "object-cover", className)} />;
}

/** An agent's face: its photo, its built-in emoji on its tile, or the default one. */
export function AgentAvatarImage({ avatar, name, className, version }: AvatarImageProps) {
  const value = isValidAgentAvatar(avatar) ? avatar : DEFAULT_AGENT_AVATAR;
  const url = avatarPhotoUrl(AGENT_AVATAR_BUCKET, value);
  if (url) return <Photo url={url} name={name} className={className} version={version} />;
  const builtIn = builtInAgentAvatar(value) ?? builtInAgentAvatar(DEFAULT_AGENT_AVATAR)!;
  return (
    <span
      role="img"
      aria-label={name}
      className={mergeClassNames(ROUND, "text-xl", className)}
      style={{ backgroundColor: builtIn.color }}
    >
      {builtIn.emoji}
    </span>
  );
}

/** A person's face: their photo, their preset emoji, or their initials. */
export function UserAvatarImage({ avatar, name, className, version }: AvatarImageProps) {
  if (isUserUploadAvatar(avatar)) {
    return (
      <Photo url={avatarPhotoUrl(USER_AVATAR_BUCKET, avatar)!} name={name} className={className} version={version} />
    );
  }
  const preset = presetUserAvatar(avatar);
  if (preset) {
    return (
      <span role="img" aria-label={name} className={mergeClassNames(ROUND, "bg-muted text-xl", className)}>
        {preset.emoji}
      </span>
    );
  }
  return <InitialsAvatar name={name} className={mergeClassNames("size-10 text-sm", className)} />;
}
