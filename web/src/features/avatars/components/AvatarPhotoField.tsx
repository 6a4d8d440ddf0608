import { ImageUp } from "lucide-react";
import { useCallback, useRef, useState, type DragEvent } from "react";
import { toast } from "@/features/toasts";
import { useTranslate } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit/Button";
import { mergeClassNames } from "@/ui/mergeClassNames";
import { AVATAR_PHOTO_MEGABYTES, AVATAR_PHOTO_TYPES, validateAvatarFile } from "../model/avatarFile";
import { AvatarCropDialog } from "./AvatarCropDialog";

/**
 * A photo chosen with the button or dropped on the field, checked at once,
 * framed in the crop dialog and handed over cropped. People and agents share it.
 */
export function AvatarPhotoField({
  id,
  buttonLabel,
  disabled = false,
  onPhoto,
}: {
  id: string;
  buttonLabel: string;
  disabled?: boolean;
  onPhoto(file: File): void;
}) {
  const t = useTranslate();
  const input = useRef<HTMLInputElement>(null);
  const [chosen, setChosen] = useState<File | null>(null);
  const [dragging, setDragging] = useState(false);

  const fail = useCallback(
    (failure: unknown) => {
      setChosen(null);
      toast.error(failure instanceof Error && failure.message ? failure.message : t("profile.avatarUploadFailed"));
    },
    [t],
  );

  const choose = (file: File | undefined) => {
    if (!file || disabled) return;
    try {
      validateAvatarFile(file);
      setChosen(file);
    } catch (failure) {
      fail(failure);
    }
  };

  const drop = (event: DragEvent) => {
    event.preventDefault();
    setDragging(false);
    choose(event.dataTransfer.files[0]);
  };

  return (
    <div
      data-testid={`${id}-drop`}
      className={mergeClassNames(
        "flex flex-col items-start gap-2 rounded-lg border border-dashed p-3",
        dragging && "border-primary bg-primary/5",
      )}
      onDragOver={(event) => {
        event.preventDefault();
        setDragging(true);
      }}
      onDragLeave={() => setDragging(false)}
      onDrop={drop}
    >
      <input
        ref={input}
        id={id}
        type="file"
        className="sr-only"
        accept={AVATAR_PHOTO_TYPES.join(",")}
        disabled={disabled}
        aria-label={buttonLabel}
        onChange={(event) => {
          choose(event.target.files?.[0]);
          event.target.value = "";
        }}
      />
      <Button type="button" variant="outline" size="sm" disabled={disabled} onClick={() => input.current?.click()}>
        <ImageUp aria-hidden className="size-4" />
        {buttonLabel}
      </Button>
      <p className="text-xs text-muted-foreground">
        {t("profile.avatarFormats", { mb: String(AVATAR_PHOTO_MEGABYTES) })}
      </p>
      {chosen ? (
        <AvatarCropDialog
          file={chosen}
          onCancel={() => setChosen(null)}
          onFailed={fail}
          onCropped={(cropped) => {
            setChosen(null);
            onPhoto(cropped);
          }}
        />
      ) : null}
    </div>
  );
}
