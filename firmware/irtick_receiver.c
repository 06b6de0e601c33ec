/*
 * irtick-receiver: the infrared receiver for an ATmega328P at 16 MHz
 * (Arduino Uno or Nano) with a 38 kHz receiver module on PD2 (Arduino D2).
 *
 * The module's output is low while it sees an infrared burst.  On each
 * burst start (a falling edge on PD2, interrupt INT0) the firmware sends
 * one byte on the USART: the ticks of 64 us since the previous burst start,
 * modulo 256.  Nothing else is ever sent.
 *
 * Time: Timer0 runs from the 16 MHz clock divided by 1024, so it counts in
 * ticks of exactly 64 us and its 8-bit count wraps every 256 ticks, as the
 * receiver's counter does.  The interrupt reads the count first thing, so
 * every burst start is stamped with the same short delay; the difference of
 * two stamps is the interval in whole ticks, within one tick.
 *
 * What counts as a burst start:
 *   - the first falling edge after reset only starts the count: it ends no
 *     interval and sends nothing;
 *   - an edge less than 2 ticks (counted, so under 128 us) after the last
 *     reported start is taken as a glitch of that burst: nothing is sent
 *     and time still counts from that start.  An edge 2 ticks or more after
 *     it is never a glitch, and an edge 256 ticks or more later is no
 *     glitch either, whatever its count modulo 256;
 *   - a burst start that finds the USART's transmit buffer full (edges
 *     coming faster than bytes can leave, about 175 us each) sends nothing
 *     and merges with the next one: the next byte still counts from the
 *     last reported start, so time is never lost.  The USART holds one
 *     byte in its shift register and one in its buffer, so a burst start
 *     at least 180 us after the previous one always finds room.
 *
 * Serial output never delays an edge: the interrupt writes the byte into
 * the transmit buffer and returns; the USART shifts it out on its own.
 *
 * The USART sends at 57,143 baud 8N1 (UBRR 34 with double speed: 16 MHz /
 * (8 * 35); 0.8 % below 57600, as the boards' USB serial chips run it;
 * without double speed the nearest rate is 2.1 % off, too far).  The LED on
 * PB5 (Arduino D13) toggles on each reported burst start, so it flickers
 * while a remote sends.
 *
 * The firmware measures as soon as main() has set the registers up, a few
 * microseconds after the reset has ended.
 */
#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/sleep.h>
#include <stdint.h>

/* Timer0 clock: the system clock divided by 1024. */
#define TICK_CLOCK_SELECT (_BV(CS02) | _BV(CS00))
/* 57,143 baud with U2X0 set. */
#define BAUD_RATE_REGISTER 34
/* An edge fewer than this many counted ticks after the last reported
 * start is a glitch of that burst. */
#define GLITCH_TICKS 2

/* Timer0's count at the last reported burst start. */
static uint8_t lastStart;
/* 0 until the first burst start after reset. */
static uint8_t started;

/*
 * OCR0A holds lastStart + GLITCH_TICKS; its compare flag rises once the
 * count gets there and stays up until the next reported start clears it.
 * So while the flag is down less than GLITCH_TICKS + 1 ticks have passed,
 * and a small difference of counts is a glitch, not a wrapped interval.
 */
static void ReportStart(uint8_t now)
{
    lastStart = now;
    OCR0A = (uint8_t)(now + GLITCH_TICKS);
    TIFR0 = _BV(OCF0A);
    PINB = _BV(PINB5);
}

ISR(INT0_vect)
{
    const uint8_t now = TCNT0;
    const uint8_t ticks = (uint8_t)(now - lastStart);

    if (!started) {
        started = 1;
        ReportStart(now);
        return;
    }
    if (ticks < GLITCH_TICKS && !(TIFR0 & _BV(OCF0A))) {
        return;
    }
    if (!(UCSR0A & _BV(UDRE0))) {
        return;
    }
    UDR0 = ticks;
    ReportStart(now);
}

int main(void)
{
    /* LED on PB5, off. */
    DDRB = _BV(DDB5);
    /* PD2 an input with its pull-up, so an open pin reads idle (high). */
    PORTD = _BV(PORTD2);

    /* Timer0 free-running in normal mode, ticks of 64 us. */
    TCCR0A = 0;
    TCCR0B = TICK_CLOCK_SELECT;

    /* USART0: transmitter only, 8N1, 57,143 baud. */
    UCSR0A = _BV(U2X0);
    UBRR0 = BAUD_RATE_REGISTER;
    UCSR0C = _BV(UCSZ01) | _BV(UCSZ00);
    UCSR0B = _BV(TXEN0);

    /* INT0 on the falling edge; no edge from before this point counts. */
    EICRA = _BV(ISC01);
    EIFR = _BV(INTF0);
    EIMSK = _BV(INT0);

    set_sleep_mode(SLEEP_MODE_IDLE);
    sei();
    for (;;) {
        sleep_mode();
    }
}
