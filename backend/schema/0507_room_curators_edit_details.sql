-- A room's curators look after it: besides its furniture and appearance they
-- change its name, description, kind and guest privacy. Access, curators and
-- associated teams stay with those who manage the space.

-- The room, when the caller curates it and it is not archived.
create function private.office_require_curated_room(p_room_id uuid) returns public.office_rooms
language plpgsql stable security definer set search_path = ''
as $$
declare
  room public.office_rooms := private.office_require_room(p_room_id);
begin
  if not private.office_room_curate(room.id) then
    perform private.office_denied();
  end if;
  if room.archived_at is not null then
    raise exception 'La stanza è archiviata.' using errcode = 'OF103';
  end if;
  return room;
end
$$;

revoke execute on function private.office_require_curated_room(uuid) from public, anon;

create or replace function public.office_update_room_details(p_room_id uuid, p_name text, p_description text,
                                                             p_kind text)
returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  room public.office_rooms := private.office_require_curated_room(p_room_id);
begin
  update public.office_rooms
  set name = private.office_clean_name(p_name, 'nome della stanza'),
      description = private.office_clean_description(p_description), kind = private.office_check_kind(p_kind)
  where id = room.id;
end
$$;

create or replace function public.office_save_room_privacy(p_room_id uuid, p_guest_access_enabled boolean,
                                                           p_private_presence boolean) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  room public.office_rooms := private.office_require_curated_room(p_room_id);
begin
  update public.office_rooms
  set guest_access_enabled = coalesce(p_guest_access_enabled, false),
      private_presence = coalesce(p_private_presence, false)
  where id = room.id;
end
$$;
