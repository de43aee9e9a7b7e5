# Sourced by the end-to-end tests of mail servers: one SMTP session up to the first RCPT.

# rcpt_reply HOW SENDER RECIPIENT PORT [CLIENT]: prints the server's reply to the first RCPT of
# a session from SENDER to RECIPIENT on 127.0.0.1:PORT, or the MAIL reply when MAIL was
# refused. HOW is swaks (plain SMTP) or smtputf8 (Python's smtplib, MAIL FROM with SMTPUTF8).
# With CLIENT (swaks only), the session starts with a PROXY protocol line that names CLIENT as
# the sending host.
rcpt_reply() {
    local how=$1 sender=$2 recipient=$3 port=$4 client=${5:-} proxy=()
    [ -n "$client" ] && proxy=(--proxy "TCP4 $client 127.0.0.1 40000 25")
    if [ "$how" = swaks ]; then
        swaks --server 127.0.0.1 --port "$port" --helo client.greylist-test.invalid \
            "${proxy[@]}" --from "$sender" --to "$recipient" --quit-after RCPT 2>&1 |
            awk '/-> MAIL FROM/ { sent = 1; next }
                 /-> QUIT/ { exit }
                 sent && /^ *<[~*-]* +[0-9][0-9][0-9]( |$)/ { reply = $0 }
                 END { print reply }' |
            sed -E 's/^ *<[~*-]* +//'
    else
        python3 - "$sender" "$recipient" "$port" <<'PY'
import smtplib, sys
sender, recipient, port = sys.argv[1], sys.argv[2], int(sys.argv[3])
with smtplib.SMTP("127.0.0.1", port, local_hostname="client.greylist-test.invalid", timeout=20) as smtp:
    smtp.ehlo()
    code, text = smtp.mail(sender, options=["SMTPUTF8"])
    if code == 250:
        code, text = smtp.rcpt(recipient)
    print(code, text.decode(errors="replace").replace("\n", " "))
PY
    fi
}

# run_smtp_cases PORT: sends every row of $cases ("expectation how to sender" with to local or
# foreign), prints the table and checks each reply: pass is 250, grey must match
# $grey_reply_pattern and refused $refused_reply_pattern (extended regular expressions); relayed
# (a control that shows a wrong set-up is caught) is 250 for a foreign recipient.
run_smtp_cases() {
    local port=$1 expectation how to sender recipient reply label verdict
    print_table_head
    while read -r expectation how to sender; do
        recipient=postmaster@example.test
        [ "$to" = foreign ] && recipient=victim@elsewhere.test
        reply=$(rcpt_reply "$how" "$sender" "$recipient" "$port")
        label=$sender
        [ "$how" = smtputf8 ] && label+=" (SMTPUTF8)"
        [ "$to" = foreign ] && label+=" to $recipient"
        print_table_row "$label" "$expectation" "$reply"
        case $expectation in
            pass) verdict='^250 ' ;;
            grey) verdict=$grey_reply_pattern ;;
            refused) verdict=$refused_reply_pattern ;;
            relayed) verdict='^250 ' ;;
        esac
        check "$label: $expectation [$reply]" \
            "$(grep -Eq "$verdict" <<< "$reply" && echo "$expectation")" "$expectation"
    done <<< "$cases"
}
