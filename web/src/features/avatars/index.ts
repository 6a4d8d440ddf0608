// Avatar photos of people and agents: checks, the crop in the page, storage and display.
export { AvatarPhotoField } from "./components/AvatarPhotoField";
export { AgentAvatarImage, UserAvatarImage } from "./components/AvatarImage";
export { uploadImage, uploadUserAvatar } from "./api/avatarStorage";
export { validateAvatarFile } from "./model/avatarFile";
