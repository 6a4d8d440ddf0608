-- The room roster carries each person's e-mail, as the office directory does,
-- so that the people present without a seat can be found by it too.
create or replace function public.office_get_room_roster(p_account_id uuid) returns setof jsonb
language plpgsql stable security definer set search_path = ''
as $$
begin
  perform private.require_account_member(p_account_id);
  return query
  select jsonb_build_object('user_id', s.user_id, 'room_id', s.room_id, 'seat_id', s.seat_id,
                            'status', coalesce(ps.status, s.status, 'online'),
                            'name', private.office_person_name(s.user_id), 'avatar', p.avatar,
                            'email', p.email)
  from private.office_visible_sessions(p_account_id) s
  join public.profiles p on p.id = s.user_id
  left join public.office_person_statuses ps on ps.account_id = s.account_id and ps.user_id = s.user_id
  order by s.user_id;
end
$$;
