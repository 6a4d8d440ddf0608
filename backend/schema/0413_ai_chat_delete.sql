-- AI chats can be deleted, with their messages, by the members who may
-- write chats in a project they can read: the same right that renames one.
grant delete on public.ai_chats to authenticated;

create policy ai_chats_delete on public.ai_chats for delete to authenticated
  using (project_id = any ((select private.readable_project_ids())::uuid[])
         and private.has_account_permission(account_id, 'chat.write'));
