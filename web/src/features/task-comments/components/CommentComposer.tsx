import { useState } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit/Button";
import { COMMENT_PHOTO_ACCEPT } from "@/features/tasks";
import type { Mentionable } from "../model/mentionSuggestions";
import { MentionTextarea } from "./MentionTextarea";

const MAX_LENGTH = 5000;

interface CommentComposerProps {
  members: Mentionable[];
  authorId: string | null;
  sending: boolean;
  onSubmit(text: string, photos: File[]): Promise<void>;
}

/** The text area with @ suggestions among the project's members, photos, and the submit button. */
export function CommentComposer({ members, authorId, sending, onSubmit }: CommentComposerProps) {
  const t = useTranslate();
  const [text, setText] = useState("");
  const [photos, setPhotos] = useState<File[]>([]);
  const submit = async () => {
    try {
      await onSubmit(text, photos);
      setText("");
      setPhotos([]);
    } catch {
      // the panel shows the error; the text stays for another try
    }
  };

  return (
    <div className="flex flex-col gap-2">
      <MentionTextarea
        value={text}
        onChange={setText}
        members={members}
        authorId={authorId}
        placeholder={t("tasks.writeCommentPlaceholder")}
        maxLength={MAX_LENGTH}
      />
      <div className="flex items-center gap-2">
        <label className="cursor-pointer text-xs text-muted-foreground">
          {t("tasks.attachPhoto")}
          <input
            type="file"
            hidden
            multiple
            accept={COMMENT_PHOTO_ACCEPT}
            onChange={(event) => {
              setPhotos([...photos, ...Array.from(event.target.files ?? [])]);
              event.target.value = "";
            }}
          />
        </label>
        {photos.length > 0 ? <span className="text-xs">{photos.map((photo) => photo.name).join(", ")}</span> : null}
        <Button
          type="button"
          size="sm"
          className="ml-auto"
          disabled={sending || (text.trim() === "" && photos.length === 0)}
          onClick={() => void submit()}
        >
          {t("tasks.comment")}
        </Button>
      </div>
    </div>
  );
}
